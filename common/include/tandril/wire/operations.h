/*
 * Turns the operation table into one descriptor struct per operation in tandril::ops. Each struct
 * holds the operation's id, name, mode, error kind and result type, an Args struct, and functions
 * that write and read those arguments through Codec in table order. A sender fills Args and calls
 * encodeArgs on an ArgumentBuffer, and the receiver calls decodeArgs on a Reader over the same
 * bytes, so both sides must use the same descriptor. The same table and the record table from
 * records.h are also stringified and hashed into interfaceHash at compile time. ReturnOf turns a
 * Nothing result into void for callers.
 */
#pragma once

#include "tandril/wire/records.h"

#include <string_view>
#include <type_traits>

// Every operation of the core, declared once. Both sides are generated from this table: the application's
// CoreApi methods and free functions, and the core's dispatcher. The interface hash is computed from its text, so
// any change here changes the hash and an application and core built from different tables refuse each other.
//
// OP(id, name, mode, result type, error kind, (argument type, argument name)...)  -- arguments in wire order.
// Mode: Sync answers before the call returns; Async replies once on a port. Error: Text, or None when the
// operation cannot fail.
#define TANDRIL_CORE_OPERATIONS(OP)                                                                                    \
    OP(1,                                                                                                              \
       addClipboardItem,                                                                                               \
       Sync,                                                                                                           \
       QString,                                                                                                        \
       Text,                                                                                                           \
       (QString, content),                                                                                             \
       (QString, contentType),                                                                                         \
       (QString, originDeviceId))                                                                                      \
    OP(2, applyReplayEvents, Sync, std::uint32_t, Text, (QString, events))                                             \
    OP(3, captureImageFromClipboard, Sync, std::optional<QByteArray>, Text)                                            \
    OP(4, diagnosticEcho, Async, QString, Text, (QString, message), (bool, fail))                                      \
    OP(5, copyFileToClipboardFromUrl, Async, Nothing, Text, (QString, url), (QString, fileName))                       \
    OP(6, copyImageToClipboardFromUrl, Async, Nothing, Text, (QString, url))                                           \
    OP(7, deleteClipboardItem, Sync, Nothing, Text, (QString, itemId), (QString, deviceId))                            \
    OP(8, deleteClipboardItemPersonal, Sync, Nothing, Text, (QString, itemId), (QString, deviceId))                    \
    OP(9, forceSetSyncWatermark, Sync, Nothing, Text, (QString, eventId), (std::int64_t, sequence))                    \
    OP(10,                                                                                                             \
       getClipboardHistory,                                                                                            \
       Sync,                                                                                                           \
       QList<records::ClipboardItemDto>,                                                                               \
       Text,                                                                                                           \
       (std::int64_t, limit),                                                                                          \
       (std::int64_t, offset))                                                                                         \
    OP(13,                                                                                                             \
       getHistoryByGroups,                                                                                             \
       Sync,                                                                                                           \
       QList<records::ClipboardItemDto>,                                                                               \
       Text,                                                                                                           \
       (QList<QString>, groupIds),                                                                                     \
       (std::int64_t, limit),                                                                                          \
       (std::int64_t, offset))                                                                                         \
    OP(15, getIncomingPlaceholders, Sync, QList<records::IncomingPlaceholderDto>, None)                                \
    OP(16, getPendingMetaEvents, Sync, QList<QString>, Text)                                                           \
    OP(17, getPendingSyncPayloads, Sync, QList<QString>, Text, (QString, deviceId))                                    \
    OP(19, getSetting, Sync, std::optional<QString>, Text, (QString, key))                                             \
    OP(20, getSyncStatus, Sync, records::SyncStatusDto, Text)                                                          \
    OP(21, getSyncWatermark, Sync, std::int64_t, Text)                                                                 \
    OP(22, getTransferEvents, Sync, QList<records::TransferProgressDto>, None)                                         \
    OP(23, initAppCore, Sync, Nothing, Text, (QString, dbPath), (QString, deviceId))                                   \
    OP(25, markItemSynced, Sync, Nothing, Text, (QString, eventId))                                                    \
    OP(26, markMetaEventSynced, Sync, Nothing, Text, (QString, opId))                                                  \
    OP(27, normalizePersonalGroups, Sync, std::uint32_t, Text)                                                         \
    OP(28, openFileFromUrl, Async, Nothing, Text, (QString, url), (QString, fileName))                                 \
    OP(30, setClipboardItemFavorite, Sync, Nothing, Text, (QString, itemId), (QString, deviceId), (bool, favorite))    \
    OP(31, setClipboardItemPinned, Sync, Nothing, Text, (QString, itemId), (QString, deviceId), (bool, pinned))        \
    OP(32, setSetting, Sync, Nothing, Text, (QString, key), (QString, value))                                          \
    OP(33, setSyncEnabled, Sync, Nothing, None, (bool, enabled))                                                       \
    OP(35,                                                                                                             \
       uploadBinaryClipboardItem,                                                                                      \
       Async,                                                                                                          \
       QString,                                                                                                        \
       Text,                                                                                                           \
       (QByteArray, content),                                                                                          \
       (QString, contentType),                                                                                         \
       (QString, fileExtension),                                                                                       \
       (QString, originDeviceId),                                                                                      \
       (QString, region),                                                                                              \
       (QString, accessKeyId),                                                                                         \
       (QString, secretAccessKey),                                                                                     \
       (QString, bucket))                                                                                              \
    OP(36,                                                                                                             \
       uploadClipboardFiles,                                                                                           \
       Async,                                                                                                          \
       QList<QString>,                                                                                                 \
       Text,                                                                                                           \
       (QString, originDeviceId),                                                                                      \
       (QString, region),                                                                                              \
       (QString, accessKeyId),                                                                                         \
       (QString, secretAccessKey),                                                                                     \
       (QString, bucket))                                                                                              \
    OP(37, wipeLocalHistory, Sync, Nothing, Text)

namespace tandril::ops {

// Each enumerator name must match the mode token written in the table, because the descriptor
// pastes that token after Mode:: and any other spelling fails to compile.
enum class Mode
{
    Sync,
    // An Async operation still has a Result type, which is what its single reply decodes to, for
    // example QString for diagnosticEcho.
    Async
};
// Read by decodeResult, which passes error == Text to openResult as hasErrorText; with None, an
// error outcome has no text to decode, the case UndecodableCoreError covers. As with Mode, the
// table token is pasted after ErrorKind::.
enum class ErrorKind
{
    Text,
    None
};

using wire::Nothing;

// A pair arrives as one parenthesised argument such as (QString, key); writing it after the
// underscore macro's name turns it into a two-argument call, which splits type from name.
#define TANDRIL_OP_ARG_FIELD(pair) TANDRIL_OP_ARG_FIELD_ pair
// Each argument becomes a member initialised with {}, so a default-built Args holds empty strings,
// false and zero.
#define TANDRIL_OP_ARG_FIELD_(type, name) type name{};
#define TANDRIL_OP_ARG_ENCODE(pair) TANDRIL_OP_ARG_ENCODE_ pair
// Expands inside encodeArgs and relies on its parameters being named w and args; renaming either
// breaks every operation that has arguments.
#define TANDRIL_OP_ARG_ENCODE_(type, name) ::tandril::wire::Codec<type>::encode(w, args.name);
#define TANDRIL_OP_ARG_DECODE(pair) TANDRIL_OP_ARG_DECODE_ pair
// Reads fields in the same order encode wrote them, since both follow the argument list; swapping
// two same-typed arguments in the table still compiles, but it changes which value lands in which
// field, and only the changed hash keeps two such builds apart.
#define TANDRIL_OP_ARG_DECODE_(type, name) args.name = ::tandril::wire::Codec<type>::decode(r);

// One descriptor type per operation, named like the operation: ops::getSetting::id, ::Args, ::Result, ...
#define TANDRIL_DECLARE_OPERATION(opId, opName, opMode, ResultType, errorKind, ...)                                    \
    struct opName                                                                                                      \
    {                                                                                                                  \
        static constexpr std::int32_t id = opId;                                                                       \
        static constexpr std::string_view name = #opName;                                                              \
        static constexpr Mode mode = Mode::opMode;                                                                     \
        static constexpr ErrorKind error = ErrorKind::errorKind;                                                       \
        using Result = ResultType;                                                                                     \
        struct Args                                                                                                    \
        {                                                                                                              \
            TANDRIL_FOR_EACH(TANDRIL_OP_ARG_FIELD, __VA_ARGS__)                                                        \
        };                                                                                                             \
        static void encodeArgs([[maybe_unused]] ::tandril::wire::ArgumentBuffer &w, [[maybe_unused]] const Args &args) \
        {                                                                                                              \
            TANDRIL_FOR_EACH(TANDRIL_OP_ARG_ENCODE, __VA_ARGS__)                                                       \
        }                                                                                                              \
        static Args decodeArgs([[maybe_unused]] ::tandril::wire::Reader &r)                                            \
        {                                                                                                              \
            Args args;                                                                                                 \
            TANDRIL_FOR_EACH(TANDRIL_OP_ARG_DECODE, __VA_ARGS__)                                                       \
            return args;                                                                                               \
        }                                                                                                              \
    };

// Expands to one struct per table row: for getSetting, id is 19, Args holds a single QString key,
// Result is std::optional<QString> and error is Text. Rows without arguments, such as
// getSyncWatermark, leave the variadic list empty, so TANDRIL_FOR_EACH expands to nothing and Args
// is an empty struct. encodeArgs then writes no bytes and decodeArgs reads none, which is why both
// parameters are marked [[maybe_unused]].
TANDRIL_CORE_OPERATIONS(TANDRIL_DECLARE_OPERATION)

// What a caller gets back: void for an operation without a result.
template <typename Op>
using ReturnOf = std::conditional_t<std::is_same_v<typename Op::Result, Nothing>, void, typename Op::Result>;

namespace detail {
// Receives every argument of one row and turns it back into one string literal ending in a
// newline. Adjacent literals then join, so row 2 contributes 2, applyReplayEvents, Sync,
// std::uint32_t, Text, (QString, events) and a newline.
#define TANDRIL_OP_TEXT(...) TANDRIL_STRINGIFY_ALL(__VA_ARGS__) "\n"
// Does the same for each record row, so record names, field types, field names and their order all
// enter the hashed text.
#define TANDRIL_RECORD_TEXT_ENTRY(...) TANDRIL_STRINGIFY_ALL(__VA_ARGS__) "\n"
// Stringifying drops comments and turns each run of whitespace between tokens into one space, so
// splitting a row over several lines leaves the hash unchanged. Renaming, reordering, retyping or
// adding an operation, argument or field changes it. The closing literal adds a format tag to the
// text, so editing only that literal also changes the hash.
inline constexpr std::string_view interfaceText =
    TANDRIL_CORE_OPERATIONS(TANDRIL_OP_TEXT) TANDRIL_CORE_RECORDS(TANDRIL_RECORD_TEXT_ENTRY) "wire-format-1";
#undef TANDRIL_OP_TEXT
#undef TANDRIL_RECORD_TEXT_ENTRY

// Hashes the text byte by byte with 32-bit FNV-1a; being constexpr, it runs while compiling, so
// interfaceHash is a constant of each build rather than a value computed at startup.
constexpr std::uint32_t fnv1a32(std::string_view text)
{
    std::uint32_t hash = 2166136261U;
    for (char c : text) {
        // The cast makes a byte above 127 count as 128 to 255 instead of as a negative value, so
        // platforms with signed and unsigned char give the same hash for the same text.
        hash ^= static_cast<std::uint8_t>(c);
        // Unsigned multiplication wraps modulo 2 to the 32nd, keeping only the low 32 bits; this
        // is defined behaviour, so it is allowed in a constant expression.
        hash *= 16777619U;
    }
    return hash;
}
} // namespace detail

// The number both sides must agree on before any call is made.
inline constexpr std::uint32_t interfaceHash = detail::fnv1a32(detail::interfaceText);

} // namespace tandril::ops
