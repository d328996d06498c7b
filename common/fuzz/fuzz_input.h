/*
 * Turns a fuzzer's byte string into values of the wire format's types. FuzzInput is a cursor over
 * the bytes: byte, integer and bytes each consume from the current position, never read past the
 * end, and pad with zeros once the input is exhausted. The Maker specialisations map each wire
 * type onto those reads. Bools and option flags come from the low bit of a byte, and lists hold up
 * to seven elements. Records and operation arguments are filled field by field through the macros
 * that list them, so the same input always yields the same values.
 */
#pragma once

#include "tandril/wire/operations.h"

#include <cstring>

namespace tandril::fuzz {

// Hands out the fuzzer's bytes as values of wire types; once the bytes run out every value is zero or empty.
class FuzzInput
{
public:
    // The data is not copied, so it must outlive the FuzzInput.
    FuzzInput(const std::uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    template <typename T>
    T integer()
    {
        T value{};
        // A partial read near the end fills only the first bytes of the value. For example, an
        // int32 with two bytes left copies those two and leaves the rest zero. m_pos never exceeds
        // m_size, so the subtraction cannot wrap.
        const size_t n = std::min(sizeof value, m_size - m_pos);
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }

    QByteArray bytes()
    {
        // A length byte (0 to 255) is consumed first, then that many bytes follow, cut short at
        // the end of input. For example, length 200 with 50 bytes left yields 50 bytes.
        const size_t n = std::min<size_t>(byte(), m_size - m_pos);
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// make<T> builds a value of any wire type from the input.
template <typename T>
struct Maker;

template <typename T>
T make(FuzzInput &in)
{
    return Maker<T>::make(in);
}

template <>
struct Maker<bool>
{
    // Only the low bit counts, so byte 2 gives false and byte 3 gives true.
    static bool make(FuzzInput &in) { return in.byte() & 1; }
};
// Matches every integral type except bool, which its own full specialisation takes. The bytes are
// copied in host byte order.
template <typename T>
    requires std::is_integral_v<T>
struct Maker<T>
{
    static T make(FuzzInput &in) { return in.integer<T>(); }
};
template <>
struct Maker<QByteArray>
{
    static QByteArray make(FuzzInput &in) { return in.bytes(); }
};
template <>
struct Maker<QString>
{
    // Arbitrary bytes read as UTF-8 (invalid sequences become replacement characters) give arbitrary texts.
    static QString make(FuzzInput &in) { return QString::fromUtf8(in.bytes()); }
};
template <>
struct Maker<wire::Nothing>
{
    static wire::Nothing make(FuzzInput &) { return {}; }
};
template <typename T>
struct Maker<std::optional<T>>
{
    static std::optional<T> make(FuzzInput &in)
    {
        // A flag byte with its low bit clear means empty; otherwise the value's bytes follow.
        if (!(in.byte() & 1))
            return std::nullopt;
        return fuzz::make<T>(in);
    }
};
template <typename T>
struct Maker<QList<T>>
{
    static QList<T> make(FuzzInput &in)
    {
        QList<T> list;
        // The count is the byte modulo 8, so lists stay short; for example, byte 13 gives 5
        // elements.
        for (int n = in.byte() % 8; n > 0; --n)
            list.append(fuzz::make<T>(in));
        return list;
    }
};

// Each field arrives as a parenthesised (type, name) pair. Placing it after the underscore macro's
// name unpacks it into an assignment from make<type>.
#define TANDRIL_FUZZ_MAKE_FIELD(pair) TANDRIL_FUZZ_MAKE_FIELD_ pair
#define TANDRIL_FUZZ_MAKE_FIELD_(type, name) v.name = fuzz::make<type>(in);
#define TANDRIL_FUZZ_RECORD_MAKER(Name, ...)                                                                           \
    template <>                                                                                                        \
    struct Maker<records::Name>                                                                                        \
    {                                                                                                                  \
        static records::Name make(FuzzInput &in)                                                                       \
        {                                                                                                              \
            records::Name v;                                                                                           \
            TANDRIL_FOR_EACH(TANDRIL_FUZZ_MAKE_FIELD, __VA_ARGS__)                                                     \
            return v;                                                                                                  \
        }                                                                                                              \
    };
// Defines one Maker per record listed by TANDRIL_CORE_RECORDS, filling its fields in the listed
// order.
TANDRIL_CORE_RECORDS(TANDRIL_FUZZ_RECORD_MAKER)
#undef TANDRIL_FUZZ_RECORD_MAKER

// Arguments of an operation, field by field in wire order.
template <typename Op>
typename Op::Args makeArgs(FuzzInput &in);

// Builds each operation's Args in the field order of its list. in is marked maybe_unused for
// operations that have no arguments.
#define TANDRIL_FUZZ_ARGS_MAKER(opId, opName, opMode, ResultType, errorKind, ...)                                      \
    template <>                                                                                                        \
    inline ops::opName::Args makeArgs<ops::opName>([[maybe_unused]] FuzzInput & in)                                    \
    {                                                                                                                  \
        ops::opName::Args v;                                                                                           \
        TANDRIL_FOR_EACH(TANDRIL_FUZZ_MAKE_FIELD, __VA_ARGS__)                                                         \
        return v;                                                                                                      \
    }
TANDRIL_CORE_OPERATIONS(TANDRIL_FUZZ_ARGS_MAKER)
#undef TANDRIL_FUZZ_ARGS_MAKER

} // namespace tandril::fuzz
