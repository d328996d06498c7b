/*
 * Matches the text against one anchored pattern and builds a QDate and a QTime from the captured
 * groups. When a zone is present, it attaches a fixed UTC offset; otherwise the result is left in
 * local time. Missing time parts count as zero, so a bare date gives midnight. An impossible date
 * or time gives none rather than an invalid QDateTime.
 */
#include "infrastructure/api/iso_date_time.h"

#include <QRegularExpression>

namespace tandril {

namespace {

const QRegularExpression &isoPattern()
{
    // Built once and reused. Groups 1-3 are year, month and day; 4-6 are hours, minutes and
    // seconds; 7 holds the fraction digits; 8 holds the zone. The "-" and ":" separators are
    // optional, so "20240501T123000Z" matches too. A zone is accepted only after a time.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"                              // date
                       R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time
                       R"(\s?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));                   // zone
    return pattern;
}

// An unmatched group reads as 0, which is how "2024-05-01" becomes 00:00:00.
int capturedInt(const QRegularExpressionMatch &match, int group)
{
    return match.captured(group).isEmpty() ? 0 : match.captured(group).toInt();
}

// Example: "+05:30" gives sign 1 and digits "0530", so 5*3600 + 30*60 = 19800. "-02" gives -7200.
std::optional<int> offsetSeconds(const QString &zone)
{
    if (zone.isEmpty())
        return std::nullopt;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    return sign * (hours * 3600 + minutes * 60);
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(capturedInt(match, 1), capturedInt(match, 2), capturedInt(match, 3));
    // Pads to at least three digits and keeps the first three, truncating: "5" becomes 500 ms and
    // "123456" becomes 123 ms.
    const int milliseconds =
        match.captured(7).isEmpty() ? 0 : QString(match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(capturedInt(match, 4), capturedInt(match, 5), capturedInt(match, 6), milliseconds);
    // Values such as month 13 or hour 25 match the pattern but are rejected here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const auto offset = offsetSeconds(match.captured(8));
    if (offset)
        return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
    return QDateTime(date, time);
}

} // namespace tandril
