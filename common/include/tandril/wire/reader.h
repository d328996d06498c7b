#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tandril::wire {

// Reads wire values from borrowed bytes. Every read checks the remaining length first and throws DecodeError on
// malformed input; nothing is ever read past the end.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool readBool();
    std::uint8_t readByte();
    std::int32_t readI32();
    std::uint32_t readU32();
    std::int64_t readI64();
    std::uint64_t readU64();
    QString readText();
    QByteArray readBytes();
    // A list count: never negative and never more than the bytes left, since every element takes at least one.
    std::int32_t readCount();

    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return remaining() == 0; }
    // Throws DecodeError when bytes are left over.
    void expectEnd() const;

private:
    const char *take(qsizetype count);

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

} // namespace tandril::wire
