#include "tandril/wire/reader.h"

#include "tandril/wire/errors.h"

#include <QtEndian>

namespace tandril::wire {

const char *Reader::take(qsizetype count)
{
    if (count < 0 || count > remaining())
        throw DecodeError(QStringLiteral("Truncated input: needed %1 bytes at offset %2, %3 left")
                              .arg(count)
                              .arg(m_pos)
                              .arg(remaining()));
    const char *at = m_bytes.data() + m_pos;
    m_pos += count;
    return at;
}

std::uint8_t Reader::readByte()
{
    return static_cast<std::uint8_t>(*take(1));
}

bool Reader::readBool()
{
    return readByte() != 0;
}

std::int32_t Reader::readI32()
{
    return qFromLittleEndian<std::int32_t>(take(4));
}

std::uint32_t Reader::readU32()
{
    return qFromLittleEndian<std::uint32_t>(take(4));
}

std::int64_t Reader::readI64()
{
    return qFromLittleEndian<std::int64_t>(take(8));
}

std::uint64_t Reader::readU64()
{
    return qFromLittleEndian<std::uint64_t>(take(8));
}

std::int32_t Reader::readCount()
{
    const std::int32_t count = readI32();
    if (count < 0)
        throw DecodeError(QStringLiteral("Negative count %1 at offset %2").arg(count).arg(m_pos - 4));
    if (count > remaining())
        throw DecodeError(QStringLiteral("Count %1 exceeds the %2 bytes left").arg(count).arg(remaining()));
    return count;
}

QByteArray Reader::readBytes()
{
    const std::int32_t count = readCount();
    return QByteArray(take(count), count);
}

QString Reader::readText()
{
    const std::int32_t count = readCount();
    const QByteArrayView utf8(take(count), count);
    // One pass in the common case: Qt's decoder turns every malformed sequence into U+FFFD, so only a text that
    // holds one needs the strict check (it may be a genuine U+FFFD).
    QString text = QString::fromUtf8(utf8);
    if (text.contains(QChar::ReplacementCharacter) && !utf8.isValidUtf8())
        throw DecodeError(QStringLiteral("Malformed UTF-8 in text at offset %1").arg(m_pos - count));
    return text;
}

void Reader::expectEnd() const
{
    if (!atEnd())
        throw DecodeError(QStringLiteral("%1 unexpected trailing bytes").arg(remaining()));
}

} // namespace tandril::wire
