#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tandril {

// Parses an ISO-8601 date or date-time as the backend writes it ("2024-05-01T12:30:00.123456Z",
// "2024-05-01 12:30:00+02:00", "2024-05-01"): any number of fraction digits, "T" or a space between date and
// time, a "Z" or numeric offset or none (local time). None when the text is not such a date-time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace tandril
