// Decoding a list of 1,000 realistic ClipboardItemDto against the bare UTF-8 to QString conversion of the same
// texts, measured in the same run.

#include "bench_timing.h"

#include "tandril/wire/result.h"

using namespace tandril;

int main()
{
    // The items vary with i: every fifth is IMAGE, every third has a sourceApp, every fourth a
    // groupId, and the two flags are set on every 17th and every 11th item.
    QList<records::ClipboardItemDto> items;
    for (int i = 0; i < 1000; ++i) {
        // The suffix is zero-padded to four digits, so every id has the same length, from ...0000
        // to ...0999.
        items.append(
            {QStringLiteral("0d6c6f0e-4f7e-4a53-9d0a-2b3f7f1d%1").arg(i, 4, 10, QLatin1Char('0')),
             i % 5 ? QStringLiteral("TEXT") : QStringLiteral("IMAGE"),
             QStringLiteral("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b%1").arg(i % 10000, 4),
             120 + i,
             QStringLiteral("standard"),
             i % 17 == 0,
             i % 11 == 0,
             QStringLiteral("5b1e2c44-9a0b-4c1d-8e2f-3a4b5c6d7e8f"),
             i % 3 ? std::nullopt : std::optional<QString>(QStringLiteral("org.kde.konsole")),
             QStringLiteral("2026-01-02T03:04:05.678Z"),
             QStringLiteral("Meeting notes %1: move the release to Thursday, ask Ana about the résumé "
                            "review and the café booking; link https://example.org/docs/%1")
                 .arg(i),
             i % 4 ? QString() : QStringLiteral("7f3e0b9a-team")});
    }
    // Encoding runs once, outside the timed part; reply copies the bytes, so the sealed buffer can
    // be released at once.
    const wire::SealedBuffer sealed = wire::encodeSuccess(items);
    const QByteArray reply(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);

    // The same texts as UTF-8, ready to convert.
    std::vector<QByteArray> utf8;
    for (const auto &item : items) {
        // Gathers the same string fields of each item, plus sourceApp only where it is set, so the
        // baseline converts the same texts the decode handles.
        for (const QString *text : {&item.id,
                                    &item.contentType,
                                    &item.contentHash,
                                    &item.retentionClass,
                                    &item.originDeviceId,
                                    &item.createdAt,
                                    &item.previewText,
                                    &item.groupId})
            utf8.push_back(text->toUtf8());
        if (item.sourceApp)
            utf8.push_back(item.sourceApp->toUtf8());
    }

    const double decode = bench::bestNanoseconds([&] {
        const auto decoded = wire::decodeResult<ops::getClipboardHistory>(reply);
        // Aborts on a wrong count, so a broken decode cannot pass as a fast one.
        if (decoded.size() != 1000)
            std::abort();
    });
    const double convert = bench::bestNanoseconds([&] {
        QList<QString> texts;
        // Reserving up front keeps list growth out of the baseline's time.
        texts.reserve(qsizetype(utf8.size()));
        for (const QByteArray &bytes : utf8)
            texts.append(QString::fromUtf8(bytes));
        if (texts.size() != qsizetype(utf8.size()))
            std::abort();
    });
    // The decode passes if it takes at most 1.5 times as long as the bare conversion.
    bench::printRatio("decode 1,000 ClipboardItemDto / bare UTF-8 conversion", decode, convert, 1.5);
    return 0;
}
