#pragma once

#include "tandril/wire/errors.h"
#include "tandril/wire/operations.h"

namespace tandril::core {

// Decodes an operation's arguments, which must fill the buffer exactly. Bytes that do not decode become an error
// text naming the operation.
template <typename Op>
typename Op::Args decodeArguments(QByteArrayView bytes)
{
    try {
        wire::Reader reader(bytes);
        typename Op::Args args = Op::decodeArgs(reader);
        reader.expectEnd();
        return args;
    } catch (const wire::DecodeError &error) {
        throw Failure(QStringLiteral("Invalid arguments for %1: %2")
                          .arg(QLatin1String(Op::name.data(), qsizetype(Op::name.size())), error.text()));
    }
}

} // namespace tandril::core
