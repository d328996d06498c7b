/*
 * Defines handlers that fail with a message naming their operation, through two macros: the
 * synchronous form throws a Failure, and the asynchronous form passes the same text to the reply's
 * fail.
 */
#include "service/core_service.h"

namespace tandril::core {

// Operations whose behaviour has not been built yet answer with an error text that says so, never with a made-up
// success the caller would trust.

namespace {
// Builds the Failure without throwing so both macros can share it. The name is a string_view, so
// its data and size are passed explicitly; e.g. "getSyncStatus" gives "getSyncStatus is not
// available yet".
Failure notAvailable(std::string_view name)
{
    return Failure(QString::fromLatin1(name.data(), qsizetype(name.size())) + QStringLiteral(" is not available yet"));
}
} // namespace

// Expands to a whole handler definition whose declared Result is never produced, since the body
// only throws.
#define TANDRIL_NOT_AVAILABLE_SYNC(opName)                                                                             \
    ops::opName::Result CoreService::handle(ops::opName, const ops::opName::Args &)                                    \
    {                                                                                                                  \
        throw notAvailable(ops::opName::name);                                                                         \
    }
// Reports through the AsyncReply it was handed instead of throwing.
#define TANDRIL_NOT_AVAILABLE_ASYNC(opName)                                                                            \
    void CoreService::handle(ops::opName, ops::opName::Args, AsyncReply<ops::opName::Result> reply)                    \
    {                                                                                                                  \
        reply.fail(notAvailable(ops::opName::name).text());                                                            \
    }

// Each line defines one synchronous handler; none here uses the asynchronous form.
TANDRIL_NOT_AVAILABLE_SYNC(addClipboardItem)
TANDRIL_NOT_AVAILABLE_SYNC(applyReplayEvents)
TANDRIL_NOT_AVAILABLE_SYNC(captureImageFromClipboard)
TANDRIL_NOT_AVAILABLE_SYNC(deleteClipboardItem)
TANDRIL_NOT_AVAILABLE_SYNC(deleteClipboardItemPersonal)
TANDRIL_NOT_AVAILABLE_SYNC(forceSetSyncWatermark)
TANDRIL_NOT_AVAILABLE_SYNC(getClipboardHistory)
TANDRIL_NOT_AVAILABLE_SYNC(getHistoryByGroups)
TANDRIL_NOT_AVAILABLE_SYNC(getPendingMetaEvents)
TANDRIL_NOT_AVAILABLE_SYNC(getPendingSyncPayloads)
TANDRIL_NOT_AVAILABLE_SYNC(getSyncStatus)
TANDRIL_NOT_AVAILABLE_SYNC(getSyncWatermark)
TANDRIL_NOT_AVAILABLE_SYNC(markItemSynced)
TANDRIL_NOT_AVAILABLE_SYNC(markMetaEventSynced)
TANDRIL_NOT_AVAILABLE_SYNC(normalizePersonalGroups)
TANDRIL_NOT_AVAILABLE_SYNC(setClipboardItemFavorite)
TANDRIL_NOT_AVAILABLE_SYNC(setClipboardItemPinned)
TANDRIL_NOT_AVAILABLE_SYNC(wipeLocalHistory)

} // namespace tandril::core
