#pragma once

#include "tandril/wire/argument_buffer.h"
#include "tandril/wire/errors.h"
#include "tandril/wire/reader.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace tandril::wire {

// The result of an operation without a result: no bytes on the wire.
struct Nothing
{
    bool operator==(const Nothing &) const = default;
};

// One specialisation per wire type: encode appends the value, decode reads one value or throws DecodeError.
template <typename T>
struct Codec;

template <>
struct Codec<Nothing>
{
    static void encode(ArgumentBuffer &, const Nothing &) {}
    static Nothing decode(Reader &) { return {}; }
};

template <>
struct Codec<bool>
{
    static void encode(ArgumentBuffer &w, bool v) { w.writeBool(v); }
    static bool decode(Reader &r) { return r.readBool(); }
};

template <>
struct Codec<std::int32_t>
{
    static void encode(ArgumentBuffer &w, std::int32_t v) { w.writeI32(v); }
    static std::int32_t decode(Reader &r) { return r.readI32(); }
};

template <>
struct Codec<std::uint32_t>
{
    static void encode(ArgumentBuffer &w, std::uint32_t v) { w.writeU32(v); }
    static std::uint32_t decode(Reader &r) { return r.readU32(); }
};

template <>
struct Codec<std::int64_t>
{
    static void encode(ArgumentBuffer &w, std::int64_t v) { w.writeI64(v); }
    static std::int64_t decode(Reader &r) { return r.readI64(); }
};

template <>
struct Codec<std::uint64_t>
{
    static void encode(ArgumentBuffer &w, std::uint64_t v) { w.writeU64(v); }
    static std::uint64_t decode(Reader &r) { return r.readU64(); }
};

template <>
struct Codec<QString>
{
    static void encode(ArgumentBuffer &w, const QString &v) { w.writeText(v); }
    static QString decode(Reader &r) { return r.readText(); }
};

// A list of bytes.
template <>
struct Codec<QByteArray>
{
    static void encode(ArgumentBuffer &w, const QByteArray &v) { w.writeBytes(v); }
    static QByteArray decode(Reader &r) { return r.readBytes(); }
};

// Text that is already UTF-8 (read from storage that only ever holds valid UTF-8). It encodes exactly like a
// QString, without converting to UTF-16 and back.
struct Utf8Text
{
    QByteArray bytes;
};

template <>
struct Codec<Utf8Text>
{
    static void encode(ArgumentBuffer &w, const Utf8Text &v) { w.writeBytes(v.bytes); }
};

// The type a value is read back as: Utf8Text is written as and read as QString.
template <typename T>
struct WireAs
{
    using type = T;
};
template <>
struct WireAs<Utf8Text>
{
    using type = QString;
};
template <typename T>
struct WireAs<std::optional<T>>
{
    using type = std::optional<typename WireAs<T>::type>;
};

template <typename T>
struct Codec<std::optional<T>>
{
    static void encode(ArgumentBuffer &w, const std::optional<T> &v)
    {
        w.writeBool(v.has_value());
        if (v)
            Codec<T>::encode(w, *v);
    }
    static std::optional<T> decode(Reader &r)
    {
        if (!r.readBool())
            return std::nullopt;
        return Codec<T>::decode(r);
    }
};

inline constexpr std::int32_t MaxListReservation = 4096;

template <typename T>
struct Codec<QList<T>>
{
    static void encode(ArgumentBuffer &w, const QList<T> &v)
    {
        w.writeCount(v.size());
        for (const T &element : v)
            Codec<T>::encode(w, element);
    }
    static QList<T> decode(Reader &r)
    {
        const std::int32_t count = r.readCount();
        QList<T> list;
        // The count is bounded by the bytes left, but an element may be far larger in memory than its one byte on
        // the wire: reserve a bounded amount and let longer lists grow.
        list.reserve(std::min(count, MaxListReservation));
        for (std::int32_t i = 0; i < count; ++i)
            list.append(Codec<T>::decode(r));
        return list;
    }
};

template <typename T>
void encode(ArgumentBuffer &w, const T &value)
{
    Codec<T>::encode(w, value);
}

template <typename T>
T decode(Reader &r)
{
    return Codec<T>::decode(r);
}

// Decodes exactly one value that must fill the bytes completely.
template <typename T>
T decodeWhole(QByteArrayView bytes)
{
    Reader r(bytes);
    T value = Codec<T>::decode(r);
    r.expectEnd();
    return value;
}

} // namespace tandril::wire
