#include "tandril/wire/result.h"

namespace tandril::wire {

SealedBuffer encodeFailure(Outcome outcome, const QString &text, const BufferAllocator &allocator)
{
    ArgumentBuffer w(allocator);
    w.writeByte(static_cast<std::uint8_t>(outcome));
    if (outcome != Outcome::StreamClosed)
        w.writeText(text);
    return w.seal();
}

Reader openResult(QByteArrayView bytes, bool hasErrorText)
{
    Reader r(bytes);
    const std::uint8_t code = r.readByte();
    switch (static_cast<Outcome>(code)) {
    case Outcome::Success:
        return r;
    case Outcome::Error: {
        if (!hasErrorText)
            throw UndecodableCoreError(bytes.toByteArray());
        QString text = r.readText();
        r.expectEnd();
        throw CoreError(std::move(text));
    }
    case Outcome::StreamClosed:
        throw StreamClosedError();
    case Outcome::Panic: {
        QString text = r.readText();
        r.expectEnd();
        throw PanicError(std::move(text));
    }
    }
    throw DecodeError(QStringLiteral("Unsupported message (action=%1)").arg(code));
}

} // namespace tandril::wire
