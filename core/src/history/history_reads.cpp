/*
 * Reads pages of history items and the lists of incoming placeholders and transfers. The item
 * queries select itemColumns and decode rows with readItemRow, so their select lists must keep
 * that column order. Both paged reads reject negative values before querying.
 */
#include "history/history_engine.h"

#include "history/item_row.h"
#include "storage/database.h"

#include "tandril/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tandril::core {

namespace {

void checkPage(std::int64_t limit, std::int64_t offset)
{
    // Zero passes, so a limit of 0 gives an empty page.
    if (limit < 0 || offset < 0)
        throw Failure(QStringLiteral("Limit and offset must not be negative (got %1 and %2)").arg(limit).arg(offset));
}

// Reads every remaining row of a statement that selected itemColumns, keeping only the dto and
// dropping localOnly.
QList<records::ClipboardItemDto> collect(Statement &select)
{
    QList<records::ClipboardItemDto> items;
    while (select.step())
        items.append(readItemRow(select).dto);
    return items;
}

} // namespace

// Pinned items first, then the rest newest first, so a pinned item always fits in the first page.
QList<records::ClipboardItemDto> HistoryEngine::history(std::int64_t limit, std::int64_t offset)
{
    checkPage(limit, offset);
    // The query is built once per process. id as the last sort key gives a total order, so
    // consecutive pages over unchanged data neither repeat nor skip rows.
    static const std::string sql = std::string("SELECT ") + itemColumns +
                                   " FROM items ORDER BY is_pinned DESC, created_at_ms DESC, id DESC "
                                   "LIMIT ?1 OFFSET ?2";
    Statement select = m_db.prepare(sql);
    select.bind(1, limit).bind(2, offset);
    return collect(select);
}

// Personal items (group "" or the user's own id) together with the items of the listed groups.
QList<records::ClipboardItemDto>
HistoryEngine::historyByGroups(const QStringList &groupIds, std::int64_t limit, std::int64_t offset)
{
    checkPage(limit, offset);
    static const std::string sql =
        std::string("SELECT ") + itemColumns +
        " FROM items WHERE group_id = '' OR group_id = ?3 OR group_id IN (SELECT value FROM json_each(?4)) "
        "ORDER BY is_pinned DESC, created_at_ms DESC, id DESC LIMIT ?1 OFFSET ?2";
    // The group ids are sent as one JSON array that json_each expands: ["a","b"] matches groups a
    // and b, and an empty list matches none.
    const QByteArray groups = QJsonDocument(QJsonArray::fromStringList(groupIds)).toJson(QJsonDocument::Compact);
    const QString user = userId();
    Statement select = m_db.prepare(sql);
    select.bind(1, limit).bind(2, offset).bind(4, QString::fromUtf8(groups));
    // With no user id, ?3 is NULL and group_id = NULL is never true, so only '' and the listed
    // groups match.
    if (user.isEmpty())
        select.bindNull(3);
    else
        select.bind(3, user);
    return collect(select);
}

QList<records::IncomingPlaceholderDto> HistoryEngine::incomingPlaceholders()
{
    QList<records::IncomingPlaceholderDto> placeholders;
    // Placeholders come back in order of receipt, oldest first.
    Statement select = m_db.prepare("SELECT item_id, content_type, payload_size_bytes, received_at_ms "
                                    "FROM incoming_placeholders ORDER BY received_at_ms");
    while (select.step())
        placeholders.append({select.text(0), select.text(1), select.integer(2), select.integer(3)});
    return placeholders;
}

QList<records::TransferProgressDto> HistoryEngine::transfers()
{
    QList<records::TransferProgressDto> transfers;
    // Transfers come back ordered by last update, oldest first; error is null when none was
    // recorded.
    Statement select = m_db.prepare("SELECT id, filename, direction, bytes_done, bytes_total, state, error "
                                    "FROM transfers ORDER BY updated_at_ms");
    while (select.step())
        transfers.append({select.text(0),
                          select.text(1),
                          select.text(2),
                          select.integer(3),
                          select.integer(4),
                          select.text(5),
                          select.optionalText(6)});
    return transfers;
}

} // namespace tandril::core
