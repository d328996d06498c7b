/*
 * Holds the rows shown by the history views and turns each new list into the smallest notification
 * it can. That is one inserted block, per-row dataChanged, or a full reset. data() serves
 * previewText for display and accessibility and the item id for UserRole. setRows replaces the
 * list and reports whether anything visible changed.
 */
#include "presentation/widgets/history_list_model.h"

namespace tandril {

bool HistoryRow::showsSameAs(const HistoryRow &other) const
{
    // Both rows must carry a non-null item.
    const ClipboardItem &a = *item;
    const ClipboardItem &b = *other.item;
    return a.id == b.id && a.contentType == b.contentType && a.previewText == b.previewText &&
           a.createdAt == b.createdAt && a.isPinned == b.isPinned && a.isFavorite == b.isFavorite &&
           originLabel == other.originLabel && groupLabel == other.groupLabel && isRecent == other.isRecent &&
           expiryLabel == other.expiryLabel;
}

HistoryListModel::HistoryListModel(QObject *parent) : QAbstractListModel(parent) {}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HistoryRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.item->previewText;
    if (role == Qt::UserRole)
        return r.item->id;
    return {};
}

bool HistoryListModel::setRows(QList<HistoryRow> rows)
{
    auto sameItem = [](const HistoryRow &a, const HistoryRow &b) { return a.item->id == b.item->id; };
    // For example, 10 current rows and 12 new gives added = 2. With no rows added or some removed,
    // at stays -1.
    const qsizetype added = rows.size() - m_rows.size();
    const qsizetype at = added > 0 ? insertionPoint(rows, added) : -1;
    if (at >= 0) {
        // The usual change is a few new items at the top (of all, or of the unpinned part): inserted as such, the
        // view keeps its scroll position and its current row.
        beginInsertRows({}, int(at), int(at + added - 1));
        // Only the new rows are inserted here. The loop below then compares the rest by index, and
        // the list is replaced as a whole.
        for (qsizetype i = 0; i < added; ++i)
            m_rows.insert(at + i, rows[at + i]);
        endInsertRows();
    } else if (!std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(), sameItem)) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return true;
    }
    QList<int> changed;
    // Both lists now have equal length and matching ids at every index. Inserted rows compare
    // against themselves and are not reported.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].showsSameAs(m_rows[i]))
            changed.append(int(i));
    }
    m_rows = std::move(rows);
    // dataChanged is emitted only after m_rows holds the new rows, so views reading data() see the
    // new content.
    for (int i : changed)
        Q_EMIT dataChanged(index(i), index(i));
    return at >= 0 || !changed.isEmpty();
}

qsizetype HistoryListModel::insertionPoint(const QList<HistoryRow> &rows, qsizetype added) const
{
    qsizetype head = 0;
    // head is the length of the common prefix by id.
    while (head < m_rows.size() && rows[head].item->id == m_rows[head].item->id)
        ++head;
    // The remaining old rows must match the new ones shifted by added. For old [p,a,b] and new
    // [p,x,a,b], head is 1 and the function returns 1.
    for (qsizetype i = head; i < m_rows.size(); ++i) {
        if (rows[i + added].item->id != m_rows[i].item->id)
            return -1;
    }
    return head;
}

} // namespace tandril
