/*
 * Supplies the macro that turns a list of (Type, name) pairs into a record struct and its Codec
 * specialisation, plus the helpers the generated code calls. For each field, in list order, the
 * expansion declares a member, writes and reads it through Codec, appends its text through
 * fieldText, and folds it into the hash through fieldHash. Each hash step hands its seed to the
 * next. Because one list drives every step, member order, encode order and decode order cannot
 * drift apart.
 */
#pragma once

#include "tandril/wire/codec.h"
#include "tandril/wire/preprocessor.h"

#include <QHash>
#include <QStringList>

namespace tandril::wire::detail {

// Text is returned as is, with no quotes or escaping, so a value containing a comma reads like two
// fields in toString.
inline QString fieldText(const QString &v)
{
    return v;
}
// Prints a word rather than 1 or 0, so a set isPinned shows as isPinned: true.
inline QString fieldText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
// Integers print in decimal, and a separate overload per width keeps each value exact, so a 64-bit
// unsigned queue depth is never narrowed or made signed.
inline QString fieldText(std::int32_t v)
{
    return QString::number(v);
}
inline QString fieldText(std::uint32_t v)
{
    return QString::number(v);
}
inline QString fieldText(std::int64_t v)
{
    return QString::number(v);
}
inline QString fieldText(std::uint64_t v)
{
    return QString::number(v);
}
// An empty optional prints as null; a present one prints through the overload for its value type,
// so an errorMessage holding timeout prints errorMessage: timeout.
template <typename T>
QString fieldText(const std::optional<T> &v)
{
    return v ? fieldText(*v) : QStringLiteral("null");
}

// Returns the next seed: each field is hashed with the seed the previous field produced, so both
// the field values and their order affect the record hash.
template <typename T>
size_t fieldHash(const T &v, size_t seed)
{
    return qHash(v, seed);
}
// An empty optional returns the seed untouched and adds nothing to the chain; a present value is
// hashed with the seed's lowest bit flipped.
template <typename T>
size_t fieldHash(const std::optional<T> &v, size_t seed)
{
    return v ? qHash(*v, seed ^ 1U) : seed;
}

} // namespace tandril::wire::detail

// Declares a record crossing the bridge: fields in wire order, value equality, a hash over the record type and
// every field, the text form "Name(field: value, ...)", and the codec.
#define TANDRIL_RECORD_FIELD(pair) TANDRIL_RECORD_FIELD_ pair
#define TANDRIL_RECORD_FIELD_(type, name) type name{};
// These expansions use the names v, w, r, parts and seed, which the generated functions declare,
// so they work only inside those functions.
#define TANDRIL_RECORD_ENCODE(pair) TANDRIL_RECORD_ENCODE_ pair
#define TANDRIL_RECORD_ENCODE_(type, name) ::tandril::wire::Codec<type>::encode(w, v.name);
#define TANDRIL_RECORD_DECODE(pair) TANDRIL_RECORD_DECODE_ pair
#define TANDRIL_RECORD_DECODE_(type, name) v.name = ::tandril::wire::Codec<type>::decode(r);
#define TANDRIL_RECORD_TEXT(pair) TANDRIL_RECORD_TEXT_ pair
// For a field isPinned holding true, this appends the part isPinned: true; toString then joins the
// parts with a comma and a space.
#define TANDRIL_RECORD_TEXT_(type, name)                                                                               \
    parts.append(QStringLiteral(#name ": ") + ::tandril::wire::detail::fieldText(v.name));
#define TANDRIL_RECORD_HASH(pair) TANDRIL_RECORD_HASH_ pair
// Overwrites seed, so each field is mixed with the result of every field before it.
#define TANDRIL_RECORD_HASH_(type, name) seed = ::tandril::wire::detail::fieldHash(v.name, seed);

// Must be expanded directly inside namespace tandril::records. The expansion closes that namespace
// after qHash, specialises wire::Codec in namespace tandril, then reopens records, so anywhere
// else the braces no longer match. qHash first hashes the record name, so two record types with
// equal field values start from different seeds.
#define TANDRIL_DECLARE_RECORD(Name, ...)                                                                              \
    struct Name                                                                                                        \
    {                                                                                                                  \
        TANDRIL_FOR_EACH(TANDRIL_RECORD_FIELD, __VA_ARGS__)                                                            \
        bool operator==(const Name &) const = default;                                                                 \
        QString toString() const                                                                                       \
        {                                                                                                              \
            const Name &v = *this;                                                                                     \
            QStringList parts;                                                                                         \
            TANDRIL_FOR_EACH(TANDRIL_RECORD_TEXT, __VA_ARGS__)                                                         \
            return QStringLiteral(#Name "(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');                    \
        }                                                                                                              \
    };                                                                                                                 \
    inline size_t qHash(const Name &v, size_t seed = 0)                                                                \
    {                                                                                                                  \
        seed = ::qHash(QStringLiteral(#Name), seed);                                                                   \
        TANDRIL_FOR_EACH(TANDRIL_RECORD_HASH, __VA_ARGS__)                                                             \
        return seed;                                                                                                   \
    }                                                                                                                  \
    }                                                                                                                  \
    template <>                                                                                                        \
    struct wire::Codec<records::Name>                                                                                  \
    {                                                                                                                  \
        static void encode(::tandril::wire::ArgumentBuffer &w, const records::Name &v)                                 \
        {                                                                                                              \
            TANDRIL_FOR_EACH(TANDRIL_RECORD_ENCODE, __VA_ARGS__)                                                       \
        }                                                                                                              \
        static records::Name decode(::tandril::wire::Reader &r)                                                        \
        {                                                                                                              \
            records::Name v;                                                                                           \
            TANDRIL_FOR_EACH(TANDRIL_RECORD_DECODE, __VA_ARGS__)                                                       \
            return v;                                                                                                  \
        }                                                                                                              \
    };                                                                                                                 \
    namespace records {
