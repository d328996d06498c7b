/*
 * Tests the wire codec's byte layout, round trips, result envelopes, malformed-input handling,
 * argument buffer growth and sealing, and record equality, hashing and text forms. Each data
 * function builds rows of std::function closures over a typed value, and the matching test
 * function fetches them and runs them. The closures erase the value's type, so one column can hold
 * rows of many types. Encoding goes through the encoded helper, which fills an ArgumentBuffer,
 * seals it and copies the sealed bytes out before freeing them. Decoding goes through decodeWhole,
 * decodeResult or an operation's decodeArgs, and every failure path is checked by the exception
 * type it throws.
 */
#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace tandril;
using namespace tandril::wire;

using Encoder = std::function<QByteArray()>;
// Decodes the bytes and tells whether the value read back equals the one the row was built from.
using Matcher = std::function<bool(QByteArrayView)>;
// Decodes the bytes and throws whatever the decoder throws.
using Decoder = std::function<void(QByteArrayView)>;
// These declarations let the std::function aliases be stored in QTest data columns, which hold
// values as QVariant.
Q_DECLARE_METATYPE(Encoder)
Q_DECLARE_METATYPE(Matcher)
Q_DECLARE_METATYPE(Decoder)
using ItemChange = std::function<void(tandril::records::ClipboardItemDto &)>;
// The mutator type for the record equality rows needs the same declaration to fit in a data
// column.
Q_DECLARE_METATYPE(ItemChange)

namespace {

// Seals the buffer and copies the bytes into a QByteArray before the sealed memory is released.
// The release must be given the capacity, not the length. The copy is needed because the buffer's
// storage is gone once this returns.
template <typename T>
QByteArray encoded(const T &value)
{
    ArgumentBuffer w;
    encode(w, value);
    const SealedBuffer sealed = w.seal();
    QByteArray bytes(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    heapAllocator().release(sealed.ptr, sealed.capacity);
    return bytes;
}

// The empty default hex gives empty expected bytes, so round-trip rows can omit it. The bytes
// column is then unused.
template <typename T>
void addValueRow(const char *name, const T &value, const char *hex = "")
{
    // Both lambdas capture the value by copy, so each row keeps its own value after this call
    // returns.
    QTest::newRow(name) << QByteArray::fromHex(hex) << Encoder([value] { return encoded(value); })
                        << Matcher([value](QByteArrayView bytes) { return decodeWhole<T>(bytes) == value; });
}

// The decoded value is discarded, so the only observable result is whether decodeWhole throws.
template <typename T>
Decoder valueDecoder()
{
    return [](QByteArrayView bytes) { (void)decodeWhole<T>(bytes); };
}

// Runs the result envelope decoder for an operation's result type and ignores the value; rows
// check only which exception, if any, comes out.
template <typename Op>
Decoder resultDecoder()
{
    return [](QByteArrayView bytes) { (void)decodeResult<Op>(bytes); };
}

// expectEnd makes leftover bytes after the arguments an error, which the "arguments: trailing
// bytes" row relies on.
template <typename Op>
Decoder argsDecoder()
{
    return [](QByteArrayView bytes) {
        Reader r(bytes);
        (void)Op::decodeArgs(r);
        r.expectEnd();
    };
}

// The sourceApp field is absent and groupId is an empty string, so the equality rows can tell
// absent from empty.
records::ClipboardItemDto sampleItem()
{
    return {QStringLiteral("item-1"),
            QStringLiteral("TEXT"),
            QStringLiteral("9f86d081"),
            5,
            QStringLiteral("standard"),
            true,
            false,
            QStringLiteral("device-a"),
            std::nullopt,
            QStringLiteral("2026-01-02T03:04:05Z"),
            QStringLiteral("hello"),
            QString()};
}

// The queue depth is the largest u64, which checks that the text form prints it in full as an
// unsigned number.
records::SyncStatusDto sampleStatus()
{
    return {QStringLiteral("idle"),
            std::nullopt,
            true,
            std::numeric_limits<std::uint64_t>::max(),
            QStringLiteral("ev-9"),
            std::int64_t{42}};
}

} // namespace

class TestWireCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixed byte vectors: the value encodes to exactly these bytes and the bytes decode back to the value.
    void valuesEncodeToExactBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Encoder>("encodeValue");
        QTest::addColumn<Matcher>("decodesToValue");

        // fromHex skips the spaces, so the groups in each hex string are there only to make the
        // fields readable. Counts are four bytes, little-endian.
        addValueRow("empty text", QString(), "00000000");
        addValueRow("text abc", QStringLiteral("abc"), "03000000 616263");
        // The count is the UTF-8 byte length, here 2 + 4 = 6, not the number of characters.
        addValueRow("text outside ASCII", QStringLiteral("\u00e9\U0001F600"), "06000000 c3a9 f09f9880");
        // An optional is one presence byte, 00 or 01, followed by the value only when it is
        // present.
        addValueRow("absent optional", std::optional<QString>(), "00");
        addValueRow("optional x", std::optional<QString>(QStringLiteral("x")), "01 01000000 78");
        addValueRow("empty list", QList<QString>(), "00000000");
        addValueRow("list of two texts",
                    QList<QString>{QStringLiteral("a"), QStringLiteral("bc")},
                    "02000000 01000000 61 02000000 6263");
        addValueRow("bool false", false, "00");
        addValueRow("bool true", true, "01");
        // Integers are two's complement little-endian, so -2 is fe followed by three ff bytes.
        addValueRow("i32 -2", std::int32_t{-2}, "feffffff");
        addValueRow("u32 max", std::numeric_limits<std::uint32_t>::max(), "ffffffff");
        addValueRow("i64 -1", std::int64_t{-1}, "ffffffffffffffff");
        addValueRow("i64 little-endian", std::int64_t{0x0102030405060708}, "0807060504030201");
        addValueRow("u64 2^64-1", std::numeric_limits<std::uint64_t>::max(), "ffffffffffffffff");
        addValueRow("bytes", QByteArray::fromHex("00ff10"), "03000000 00ff10");
        addValueRow("optional i64 present", std::optional<std::int64_t>(7), "01 0700000000000000");
        // The fields follow the initializer order: empty state 00000000, absent errorMessage 00,
        // true 01, depth 3 as eight bytes, absent lastEventId 00, absent lastSequence 00.
        addValueRow("sync status, lastSequence absent",
                    records::SyncStatusDto{QString(), std::nullopt, true, 3, std::nullopt, std::nullopt},
                    "00000000 00 01 0300000000000000 00 00");
        addValueRow("sync status, lastSequence present, queue depth 2^64-1",
                    records::SyncStatusDto{QStringLiteral("ok"),
                                           QStringLiteral("e"),
                                           false,
                                           std::numeric_limits<std::uint64_t>::max(),
                                           QStringLiteral("v"),
                                           std::int64_t{-1}},
                    "02000000 6f6b 01 01000000 65 00 ffffffffffffffff 01 01000000 76 01 ffffffffffffffff");
        // Both numeric fields take eight bytes. 256 appears as 00 01 followed by six zero bytes.
        addValueRow("placeholder",
                    records::IncomingPlaceholderDto{QStringLiteral("i"), QStringLiteral("IMAGE"), 256, 1},
                    "01000000 69 05000000 494d414745 0001000000000000 0100000000000000");
    }
    void valuesEncodeToExactBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Encoder, encodeValue);
        QFETCH(Matcher, decodesToValue);
        // Both sides are turned into spaced hex, so a failing row prints readable bytes on each
        // side.
        QCOMPARE(encodeValue().toHex(' '), bytes.toHex(' '));
        QVERIFY(decodesToValue(bytes));
    }

    // Every type survives encode then decode, including values whose bytes are too long to write down.
    void everyTypeRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Encoder>("encodeValue");
        QTest::addColumn<Matcher>("decodesToValue");

        // These rows carry no hex, so only the round trip is checked.
        addValueRow("i32 min", std::numeric_limits<std::int32_t>::min());
        addValueRow("i64 min", std::numeric_limits<std::int64_t>::min());
        addValueRow("u32 zero", std::uint32_t{0});
        addValueRow("u64 high bit", std::uint64_t{1} << 63);
        // 70000 is larger than 65535, so the four-byte count must carry more than a 16-bit value.
        addValueRow("long text", QString(70000, QLatin1Char('z')));
        addValueRow("empty bytes", QByteArray());
        // A present empty text must stay present, which is distinct from the absent rows.
        addValueRow("optional empty text", std::optional<QString>(QString()));
        addValueRow("optional bytes", std::optional<QByteArray>(QByteArray("\x89PNG", 4)));
        addValueRow("absent optional bytes", std::optional<QByteArray>());
        addValueRow("clipboard item", sampleItem());
        addValueRow("clipboard items", QList<records::ClipboardItemDto>{sampleItem(), sampleItem()});
        addValueRow("sync status", sampleStatus());
        addValueRow("transfer",
                    records::TransferProgressDto{QStringLiteral("t"),
                                                 QStringLiteral("a.png"),
                                                 QStringLiteral("upload"),
                                                 10,
                                                 20,
                                                 QStringLiteral("error"),
                                                 QStringLiteral("timed out")});
        addValueRow(
            "placeholders",
            QList<records::IncomingPlaceholderDto>{{QStringLiteral("p"), QStringLiteral("FILE_REFERENCE"), 1, 2}});
        addValueRow("nothing", Nothing{});
    }
    void everyTypeRoundTrips()
    {
        QFETCH(Encoder, encodeValue);
        QFETCH(Matcher, decodesToValue);
        QVERIFY(decodesToValue(encodeValue()));
    }

    // The encoder writes only 00 or 01 for a bool, but the decoder accepts any nonzero byte as
    // true.
    void anyNonZeroByteReadsAsTrue()
    {
        QCOMPARE(decodeWhole<bool>(QByteArray::fromHex("02")), true);
        QCOMPARE(decodeWhole<bool>(QByteArray::fromHex("ff")), true);
    }

    // Outcome codes of the result format and what the caller sees for each.
    void resultFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Decoder>("decode");
        QTest::addColumn<QString>("expectedKind");
        QTest::addColumn<QString>("expectedText");

        // wipeLocalHistory's success carries no value, so a lone 00 is a complete envelope for it.
        const Decoder noResult = resultDecoder<ops::wipeLocalHistory>();
        QTest::newRow("00 is success of nothing") << QByteArray::fromHex("00") << noResult << "success"
                                                  << "";
        // For getSetting, the success byte is followed by the value, here a present optional text.
        QTest::newRow("00 with a value") << QByteArray::fromHex("00 01 01000000 78") << resultDecoder<ops::getSetting>()
                                         << "success"
                                         << "";
        QTest::newRow("01 raises the core's text") << QByteArray::fromHex("01 04000000 626f6f6d") << noResult << "error"
                                                   << "boom";
        QTest::newRow("01 with an empty text") << QByteArray::fromHex("01 00000000") << noResult << "error"
                                               << "";
        // setSyncEnabled has no decoder for error payloads, so an 01 envelope comes back as raw
        // bytes instead of text.
        QTest::newRow("01 without an error decoder")
            << QByteArray::fromHex("01 01000000 78") << resultDecoder<ops::setSyncEnabled>() << "undecodable"
            << "";
        QTest::newRow("02 is stream closed") << QByteArray::fromHex("02") << noResult << "closed"
                                             << "";
        QTest::newRow("03 is a panic") << QByteArray::fromHex("03 02000000 6869") << noResult << "panic"
                                       << "hi";
        // Any code the decoder doesn't know becomes a DecodeError naming the number. In the 255
        // row the trailing 00 is never reached.
        QTest::newRow("07 is unsupported") << QByteArray::fromHex("07") << noResult << "decode"
                                           << "Unsupported message (action=7)";
        QTest::newRow("255 is unsupported") << QByteArray::fromHex("ff 00") << noResult << "decode"
                                            << "Unsupported message (action=255)";
    }
    void resultFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Decoder, decode);
        QFETCH(QString, expectedKind);
        QFETCH(QString, expectedText);

        // Each catch clause maps one exception type to a label, so one row compares a single
        // string rather than testing several throws. An exception of any other type propagates and
        // fails the row.
        QString kind;
        QString text;
        try {
            decode(bytes);
            kind = QStringLiteral("success");
        } catch (const CoreError &e) {
            kind = QStringLiteral("error");
            text = e.text();
        } catch (const UndecodableCoreError &e) {
            kind = QStringLiteral("undecodable");
            // The raw bytes must be the whole input, outcome byte included.
            QCOMPARE(e.rawBytes(), bytes);
        } catch (const StreamClosedError &) {
            kind = QStringLiteral("closed");
        } catch (const PanicError &e) {
            kind = QStringLiteral("panic");
            text = e.text();
        } catch (const DecodeError &e) {
            kind = QStringLiteral("decode");
            text = e.text();
        }
        QCOMPARE(kind, expectedKind);
        QCOMPARE(text, expectedText);
    }

    // Malformed input of every kind is a DecodeError, never a crash or a read past the end.
    void malformedInputIsADecodeError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Decoder>("decode");

        // Reusing two decoders keeps the rows about the input bytes. Text and list rows differ
        // only in which decoder reads them.
        const Decoder text = valueDecoder<QString>();
        const Decoder texts = valueDecoder<QList<QString>>();
        QTest::newRow("text: short count") << QByteArray::fromHex("030000") << text;
        QTest::newRow("text: count beyond the end") << QByteArray::fromHex("05000000 6162") << text;
        QTest::newRow("text: negative count") << QByteArray::fromHex("ffffffff") << text;
        // The count fits in a signed int, but only one byte follows it, so the length check must
        // fail before any allocation of that size.
        QTest::newRow("text: count 2^31-1") << QByteArray::fromHex("ffffff7f 61") << text;
        // These rows use UTF-8 that a lenient decoder might accept: overlong forms, surrogates,
        // cut sequences and code points above U+10FFFF. Each must be rejected.
        QTest::newRow("utf-8: overlong NUL") << QByteArray::fromHex("02000000 c080") << text;
        QTest::newRow("utf-8: overlong slash") << QByteArray::fromHex("03000000 e080af") << text;
        QTest::newRow("utf-8: surrogate") << QByteArray::fromHex("03000000 eda080") << text;
        QTest::newRow("utf-8: lone continuation") << QByteArray::fromHex("01000000 80") << text;
        QTest::newRow("utf-8: cut sequence") << QByteArray::fromHex("02000000 e282") << text;
        QTest::newRow("utf-8: above U+10FFFF") << QByteArray::fromHex("04000000 f4908080") << text;
        QTest::newRow("utf-8: byte FF") << QByteArray::fromHex("01000000 ff") << text;
        QTest::newRow("text: trailing byte") << QByteArray::fromHex("00000000 00") << text;
        QTest::newRow("empty input for a text") << QByteArray() << text;
        QTest::newRow("list: negative count") << QByteArray::fromHex("feffffff") << texts;
        // The count reads as 256, but only one empty element follows, so the decoder runs out of
        // bytes on the second element.
        QTest::newRow("list: count beyond the end") << QByteArray::fromHex("00010000 00000000") << texts;
        QTest::newRow("list: last element cut") << QByteArray::fromHex("02000000 01000000 61 010000") << texts;
        QTest::newRow("bytes: count beyond the end")
            << QByteArray::fromHex("02000000 00") << valueDecoder<QByteArray>();
        QTest::newRow("i64: seven bytes") << QByteArray::fromHex("ffffffffffffff") << valueDecoder<std::int64_t>();
        QTest::newRow("bool: no byte") << QByteArray() << valueDecoder<bool>();
        QTest::newRow("optional: presence without value")
            << QByteArray::fromHex("01") << valueDecoder<std::optional<QString>>();
        // The first 30 bytes hold exactly the three leading texts (10 + 8 + 12), so decoding stops
        // where payloadSizeBytes should start.
        QTest::newRow("record: cut in the middle")
            << encoded(sampleItem()).left(30) << valueDecoder<records::ClipboardItemDto>();
        QTest::newRow("record: trailing byte")
            << encoded(sampleStatus()) + '\0' << valueDecoder<records::SyncStatusDto>();
        QTest::newRow("result: empty") << QByteArray() << resultDecoder<ops::wipeLocalHistory>();
        QTest::newRow("result: trailing after nothing")
            << QByteArray::fromHex("00 00") << resultDecoder<ops::wipeLocalHistory>();
        QTest::newRow("result: error text with bad utf-8")
            << QByteArray::fromHex("01 02000000 c080") << resultDecoder<ops::wipeLocalHistory>();
        // The panic text's count has only two of its four bytes.
        QTest::newRow("result: panic text cut")
            << QByteArray::fromHex("03 0500") << resultDecoder<ops::wipeLocalHistory>();
        QTest::newRow("result: list count beyond the end")
            << QByteArray::fromHex("00 05000000") << resultDecoder<ops::getClipboardHistory>();
        QTest::newRow("arguments: second text missing")
            << QByteArray::fromHex("01000000 6b") << argsDecoder<ops::setSetting>();
        QTest::newRow("arguments: trailing bytes")
            << QByteArray::fromHex("01000000 6b 00000000 99") << argsDecoder<ops::setSetting>();
    }
    void malformedInputIsADecodeError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Decoder, decode);
        // A copy into exactly sized storage lets the sanitizer build catch any read past the end.
        const QByteArray exact(bytes.constData(), bytes.size());
        QVERIFY_THROWS_EXCEPTION(DecodeError, decode(exact));
    }

    // Each row asserts the capacity after one list write and after a second one.
    void argumentBufferGrowth_data()
    {
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("capacityAfterFirst");
        QTest::addColumn<int>("secondSize");
        QTest::addColumn<int>("capacityAfterSecond");

        // Each write is a list of bytes: a four-byte count plus the bytes.
        QTest::newRow("fills the first 8 bytes, then doubles") << 4 << 8 << 0 << 16;
        QTest::newRow("doubles once") << 1 << 8 << 1 << 16;
        // 96 + 4 = 100 exceeds double the starting 8, so capacity becomes exactly 100. The next 4
        // bytes need 104, and doubling to 200 covers that.
        QTest::newRow("grows to the size needed") << 96 << 100 << 0 << 200;
        // The first write needs 5 and fits in 8. The second needs 5 + 44 = 49, which beats 16, so
        // capacity becomes 49.
        QTest::newRow("needed beats double") << 1 << 8 << 40 << 49;
    }
    void argumentBufferGrowth()
    {
        QFETCH(int, firstSize);
        QFETCH(int, capacityAfterFirst);
        QFETCH(int, secondSize);
        QFETCH(int, capacityAfterSecond);

        ArgumentBuffer w;
        // A fresh buffer starts with eight bytes of capacity before any write.
        QCOMPARE(w.capacity(), 8);
        w.writeBytes(QByteArray(firstSize, 'a'));
        QCOMPARE(w.capacity(), capacityAfterFirst);
        w.writeBytes(QByteArray(secondSize, 'b'));
        QCOMPARE(w.capacity(), capacityAfterSecond);
        // The extra 8 is two four-byte counts, one for each writeBytes call.
        QCOMPARE(w.size(), 8 + firstSize + secondSize);

        const SealedBuffer sealed = w.seal();
        QCOMPARE(sealed.capacity, capacityAfterSecond);
        QCOMPARE(sealed.length, 8 + firstSize + secondSize);
        // This checks that the second write's bytes sit at the end after the buffer has grown.
        QCOMPARE(QByteArrayView(sealed.ptr, sealed.length).last(secondSize), QByteArray(secondSize, 'b'));
        heapAllocator().release(sealed.ptr, sealed.capacity);
    }

    // Sealing is one-shot: after it, writes and a second seal both throw StateError. The first
    // seal's memory still has to be released.
    void bufferIsSealedOnlyOnce()
    {
        ArgumentBuffer w;
        w.writeI32(1);
        const SealedBuffer sealed = w.seal();
        QVERIFY_THROWS_EXCEPTION(StateError, w.seal());
        QVERIFY_THROWS_EXCEPTION(StateError, w.writeByte(0));
        heapAllocator().release(sealed.ptr, sealed.capacity);
    }

    void recordsCompareAndHashByValue_data()
    {
        QTest::addColumn<ItemChange>("change");
        using Change = ItemChange;
        // Each row changes exactly one field, and the test then requires both inequality and a
        // different hash.
        QTest::newRow("id") << Change([](auto &v) { v.id += QLatin1Char('x'); });
        QTest::newRow("payload size") << Change([](auto &v) { v.payloadSizeBytes += 1; });
        QTest::newRow("pinned") << Change([](auto &v) { v.isPinned = !v.isPinned; });
        // This changes sourceApp from absent to present but empty, so equality and hashing must
        // count whether the optional is present.
        QTest::newRow("absent vs empty source app") << Change([](auto &v) { v.sourceApp = QString(); });
        QTest::newRow("group") << Change([](auto &v) { v.groupId = QStringLiteral("team"); });
    }
    void recordsCompareAndHashByValue()
    {
        QFETCH(ItemChange, change);
        const records::ClipboardItemDto a = sampleItem();
        records::ClipboardItemDto b = sampleItem();
        QVERIFY(a == b);
        // Equal records must hash equally before the change, so the later hash difference comes
        // from the changed field alone.
        QCOMPARE(qHash(a), qHash(b));
        change(b);
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
    }

    void transferRecordsWithSameFieldsAreEqual()
    {
        const records::TransferProgressDto a{QStringLiteral("t"),
                                             QStringLiteral("f"),
                                             QStringLiteral("download"),
                                             1,
                                             2,
                                             QStringLiteral("running"),
                                             std::nullopt};
        const records::TransferProgressDto b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        // The seeded overload must also agree for equal records, not only the default seed.
        QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    void recordsHaveTheirTextForm()
    {
        // Absent optionals print as null. An empty string prints as nothing after its label, as
        // groupId shows at the end of the item text.
        QCOMPARE(sampleStatus().toString(),
                 QStringLiteral("SyncStatusDto(state: idle, errorMessage: null, isEnabled: true, "
                                "outboundQueueDepth: 18446744073709551615, lastEventId: ev-9, lastSequence: 42)"));
        QCOMPARE(sampleItem().toString(),
                 QStringLiteral("ClipboardItemDto(id: item-1, contentType: TEXT, contentHash: 9f86d081, "
                                "payloadSizeBytes: 5, retentionClass: standard, isPinned: true, isFavorite: false, "
                                "originDeviceId: device-a, sourceApp: null, createdAt: 2026-01-02T03:04:05Z, "
                                "previewText: hello, groupId: )"));
    }
};

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestWireCodec)
#include "test_wire_codec.moc"
