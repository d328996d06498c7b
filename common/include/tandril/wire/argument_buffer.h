#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tandril::wire {

// Where argument storage comes from. The application passes the core's exported allocation entry points, so the
// bytes it writes are already in core-owned storage; tests and the core itself use the C heap.
struct BufferAllocator
{
    std::uint8_t *(*allocate)(std::int32_t capacity);
    std::uint8_t *(*resize)(std::uint8_t *ptr, std::int32_t oldCapacity, std::int32_t newCapacity);
    void (*release)(std::uint8_t *ptr, std::int32_t capacity);
};

const BufferAllocator &heapAllocator();

struct SealedBuffer
{
    std::uint8_t *ptr = nullptr;
    std::int32_t capacity = 0;
    std::int32_t length = 0;
};

// A growable argument buffer: starts at 8 bytes, grows to the larger of twice its capacity and the size needed,
// and is sealed exactly once. Before sealing the buffer owns its storage; sealing hands it to the receiver.
class ArgumentBuffer
{
public:
    static constexpr std::int32_t InitialCapacity = 8;

    explicit ArgumentBuffer(const BufferAllocator &allocator = heapAllocator(),
                            std::int32_t initialCapacity = InitialCapacity);
    ~ArgumentBuffer();
    ArgumentBuffer(const ArgumentBuffer &) = delete;
    ArgumentBuffer &operator=(const ArgumentBuffer &) = delete;

    void writeBool(bool value);
    void writeByte(std::uint8_t value);
    void writeI32(std::int32_t value);
    void writeU32(std::uint32_t value);
    void writeI64(std::int64_t value);
    void writeU64(std::uint64_t value);
    void writeText(const QString &value);
    void writeBytes(QByteArrayView value);
    void writeCount(qsizetype count);

    // Throws StateError when called a second time.
    SealedBuffer seal();

    std::int32_t capacity() const { return m_capacity; }
    std::int32_t size() const { return m_size; }
    bool isSealed() const { return m_sealed; }
    const std::uint8_t *data() const { return m_data; }

private:
    void writeRaw(const void *bytes, qsizetype count);
    void reserveFor(qsizetype extra);

    const BufferAllocator &m_allocator;
    std::uint8_t *m_data = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_size = 0;
    bool m_sealed = false;
};

} // namespace tandril::wire
