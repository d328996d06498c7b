// Decoding a history of 1,000 items against the bare UTF-8 to QString conversion of the same texts.
#include "measure.h"

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUuid>

#include <malloc.h>

using namespace tandril;

namespace {

// Preview texts of mixed length and script, from short ASCII to multi-byte UTF-8 and a very long
// URL. Each is picked by the same index as its content type.
const QString samples[] = {
    QStringLiteral("git rebase -i HEAD~3"),
    QStringLiteral("https://example.org/articles/2024/05/why-clipboards-matter?ref=newsletter"),
    QStringLiteral("Meeting moved to Thursday 14:00 — room Fjällräven (2nd floor). Bring the Q2 figures."),
    QStringLiteral("SELECT id, created_at FROM events WHERE group_id = $1 ORDER BY sequence_num DESC LIMIT 200;"),
    QStringLiteral("Grüße aus München! Das Angebot gilt bis Ende des Monats; bitte bestätigen Sie kurz per E-Mail."),
    QStringLiteral("价格：¥1,280（含税）— 请在周五前回复。"),
    QStringLiteral("https://tandril-data.s3.ap-south-1.amazonaws.com/objects/7f3a/cc81.png?X-Amz-Algorithm="
                   "AWS4-HMAC-SHA256&X-Amz-Credential=EXAMPLEACCESSKEYID00%2F20240501%2Fap-south-1%2Fs3%2Faws4_"
                   "request&X-Amz-Date=20240501T101500Z&X-Amz-Expires=604800&X-Amz-SignedHeaders=host&X-Amz-"
                   "Signature=9f2c1e0d7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e1d0c9b8a7f6e5d4c3b2a1f0e"),
    QStringLiteral("const auto result = co_await api.getSetting({.key = QStringLiteral(\"mw_device_id\")});\n"
                   "if (!result) co_return;\n"),
};

// Indexed in step with samples, so an item's content type always matches its preview text.
const QString contentTypes[] = {QStringLiteral("TEXT"), QStringLiteral("URL"), QStringLiteral("TEXT"),
                                QStringLiteral("HTML"), QStringLiteral("TEXT"), QStringLiteral("TEXT"),
                                QStringLiteral("IMAGE"), QStringLiteral("RICH_TEXT")};

QList<records::ClipboardItemDto> realisticHistory(int count)
{
    // The fixed seed makes the flags, hashes, timestamps and kinds the same on every run. The ids
    // from createUuid differ between runs but always have the same length.
    QRandomGenerator random(20240501);
    const QString thisDevice = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString otherDevice = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString team = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<records::ClipboardItemDto> items;
    for (int i = 0; i < count; ++i) {
        // Picks one of the eight sample kinds, 0 to 7.
        const int kind = int(random.bounded(8));
        // Fills 32 random bytes, which become a 64-character hex hash.
        QByteArray hash(32, '\0');
        for (char &c : hash)
            c = char(random.bounded(256));
        // About one item in 10 is pinned and one in 7 is a favourite. One in 3 comes from the
        // other device, half carry a sourceApp, and one in 4 carries the team group id, with the
        // rest holding an empty QString. The minute of createdAt is i / 60 % 60 and the second is
        // i % 60, so i = 125 gives 10:02:05 plus random milliseconds.
        items.append(records::ClipboardItemDto{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .contentType = contentTypes[kind],
            .contentHash = QString::fromLatin1(hash.toHex()),
            .payloadSizeBytes = samples[kind].toUtf8().size(),
            .retentionClass = QStringLiteral("standard"),
            .isPinned = random.bounded(10) == 0,
            .isFavorite = random.bounded(7) == 0,
            .originDeviceId = random.bounded(3) == 0 ? otherDevice : thisDevice,
            .sourceApp = random.bounded(2) == 0 ? std::optional(QStringLiteral("org.mozilla.firefox")) : std::nullopt,
            .createdAt = QStringLiteral("2024-05-01T10:%1:%2.%3Z")
                             .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg(random.bounded(1000), 3, 10, QLatin1Char('0')),
            .previewText = samples[kind],
            .groupId = random.bounded(4) == 0 ? team : QString(),
        });
    }
    return items;
}

// The UTF-8 bytes of every text field of the history, in wire order.
QList<QByteArray> textsOf(const QList<records::ClipboardItemDto> &items)
{
    QList<QByteArray> texts;
    for (const auto &item : items) {
        texts << item.id.toUtf8() << item.contentType.toUtf8() << item.contentHash.toUtf8()
              << item.retentionClass.toUtf8() << item.originDeviceId.toUtf8();
        // sourceApp adds a text only when it is present, so the conversion side gets no text for
        // the items that have none.
        if (item.sourceApp)
            texts << item.sourceApp->toUtf8();
        texts << item.createdAt.toUtf8() << item.previewText.toUtf8() << item.groupId.toUtf8();
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keep freed memory in the process between rounds, as a long-running application's allocator settles to,
    // so that both sides measure conversion rather than page faults.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    const QList<records::ClipboardItemDto> history = realisticHistory(1000);
    // Encodes the whole history once. The result is copied into a QByteArray and the buffer is
    // handed back with its capacity, so every decode reads the same copy.
    const wire::SealedBuffer sealed = wire::encodeSuccess(history);
    const QByteArray result(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);
    const QList<QByteArray> texts = textsOf(history);

    // Before any timing, the decode must reproduce exactly the encoded history; otherwise the
    // benchmark would be measuring a wrong result.
    if (wire::decodeResult<ops::getClipboardHistory>(result) != history)
        qFatal("the history does not decode to what was encoded");

    // Each side passes a size to keep, so the decoded list or the converted strings count as used
    // and are not dropped as dead work.
    const bench::Pair pair = bench::measurePair(
        [&] { bench::keep(std::uint64_t(wire::decodeResult<ops::getClipboardHistory>(result).size())); },
        [&] {
            // The converted texts are kept until the end, as the decoded history keeps them.
            QList<QString> converted;
            converted.reserve(texts.size());
            for (const QByteArray &text : texts)
                converted.append(QString::fromUtf8(text));
            bench::keep(std::uint64_t(converted.size()));
        },
        200);
    // Prints the size of the encoded result and the number of texts the conversion side handles.
    QTextStream(stdout) << QStringLiteral("%1 bytes, %2 texts\n").arg(result.size()).arg(texts.size());
    // The exit status is 1 when report returns false, so a script running the benchmark can fail
    // on it.
    return bench::report(QStringLiteral("decode 1,000 ClipboardItemDto"), QStringLiteral("UTF-8 to QString of their texts"),
                         pair, 1.5)
               ? 0
               : 1;
}
