#include "service/core_service.h"

namespace tandril::core {

// Operations whose behaviour has not been built yet answer with an error text that says so, never with a made-up
// success the caller would trust.

namespace {
Failure notAvailable(std::string_view name)
{
    return Failure(QString::fromLatin1(name.data(), qsizetype(name.size())) + QStringLiteral(" is not available yet"));
}
} // namespace

#define TANDRIL_NOT_AVAILABLE_ASYNC(opName)                                                                            \
    void CoreService::handle(ops::opName, ops::opName::Args, AsyncReply<ops::opName::Result> reply)                    \
    {                                                                                                                  \
        reply.fail(notAvailable(ops::opName::name).text());                                                            \
    }

TANDRIL_NOT_AVAILABLE_ASYNC(copyFileToClipboardFromUrl)
TANDRIL_NOT_AVAILABLE_ASYNC(copyImageToClipboardFromUrl)
TANDRIL_NOT_AVAILABLE_ASYNC(openFileFromUrl)
TANDRIL_NOT_AVAILABLE_ASYNC(uploadBinaryClipboardItem)
TANDRIL_NOT_AVAILABLE_ASYNC(uploadClipboardFiles)

} // namespace tandril::core
