#include "tandril/wire/argument_buffer.h"

#include "tandril/failure.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tandril::wire {

namespace {
std::uint8_t *heapAllocate(std::int32_t capacity)
{
    return static_cast<std::uint8_t *>(std::malloc(static_cast<size_t>(capacity > 0 ? capacity : 1)));
}
std::uint8_t *heapResize(std::uint8_t *ptr, std::int32_t, std::int32_t newCapacity)
{
    return static_cast<std::uint8_t *>(std::realloc(ptr, static_cast<size_t>(newCapacity > 0 ? newCapacity : 1)));
}
void heapRelease(std::uint8_t *ptr, std::int32_t)
{
    std::free(ptr);
}

constexpr qsizetype MaxBufferSize = std::numeric_limits<std::int32_t>::max();
} // namespace

const BufferAllocator &heapAllocator()
{
    static const BufferAllocator allocator{heapAllocate, heapResize, heapRelease};
    return allocator;
}

ArgumentBuffer::ArgumentBuffer(const BufferAllocator &allocator, std::int32_t initialCapacity) : m_allocator(allocator)
{
    m_capacity = std::max<std::int32_t>(initialCapacity, 1);
    m_data = m_allocator.allocate(m_capacity);
    if (!m_data)
        throw std::bad_alloc();
}

ArgumentBuffer::~ArgumentBuffer()
{
    if (!m_sealed && m_data)
        m_allocator.release(m_data, m_capacity);
}

void ArgumentBuffer::reserveFor(qsizetype extra)
{
    if (m_sealed)
        throw StateError(QStringLiteral("Argument buffer is already sealed"));
    const qsizetype needed = qsizetype(m_size) + extra;
    if (needed <= m_capacity)
        return;
    if (needed > MaxBufferSize)
        throw Failure(QStringLiteral("Argument buffer would exceed 2 GiB"));
    const qsizetype grown = std::min<qsizetype>(std::max<qsizetype>(qsizetype(m_capacity) * 2, needed), MaxBufferSize);
    std::uint8_t *data = m_allocator.resize(m_data, m_capacity, static_cast<std::int32_t>(grown));
    if (!data)
        throw std::bad_alloc();
    m_data = data;
    m_capacity = static_cast<std::int32_t>(grown);
}

void ArgumentBuffer::writeRaw(const void *bytes, qsizetype count)
{
    reserveFor(count);
    if (count > 0)
        std::memcpy(m_data + m_size, bytes, static_cast<size_t>(count));
    m_size += static_cast<std::int32_t>(count);
}

void ArgumentBuffer::writeBool(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    writeRaw(&byte, 1);
}

void ArgumentBuffer::writeByte(std::uint8_t value)
{
    writeRaw(&value, 1);
}

void ArgumentBuffer::writeI32(std::int32_t value)
{
    const std::int32_t le = qToLittleEndian(value);
    writeRaw(&le, sizeof le);
}

void ArgumentBuffer::writeU32(std::uint32_t value)
{
    const std::uint32_t le = qToLittleEndian(value);
    writeRaw(&le, sizeof le);
}

void ArgumentBuffer::writeI64(std::int64_t value)
{
    const std::int64_t le = qToLittleEndian(value);
    writeRaw(&le, sizeof le);
}

void ArgumentBuffer::writeU64(std::uint64_t value)
{
    const std::uint64_t le = qToLittleEndian(value);
    writeRaw(&le, sizeof le);
}

void ArgumentBuffer::writeCount(qsizetype count)
{
    if (count < 0 || count > MaxBufferSize)
        throw Failure(QStringLiteral("Count does not fit the wire format"));
    writeI32(static_cast<std::int32_t>(count));
}

void ArgumentBuffer::writeText(const QString &value)
{
    writeBytes(value.toUtf8());
}

void ArgumentBuffer::writeBytes(QByteArrayView value)
{
    writeCount(value.size());
    writeRaw(value.data(), value.size());
}

SealedBuffer ArgumentBuffer::seal()
{
    if (m_sealed)
        throw StateError(QStringLiteral("Argument buffer is already sealed"));
    m_sealed = true;
    return SealedBuffer{m_data, m_capacity, m_size};
}

} // namespace tandril::wire
