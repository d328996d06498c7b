#include "presentation/widgets/history_list_model.h"

namespace tandril {

bool HistoryRow::showsSameAs(const HistoryRow &other) const
{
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
    bool sameItems = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameItems && i < rows.size(); ++i)
        sameItems = rows[i].item->id == m_rows[i].item->id;
    if (!sameItems) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return true;
    }
    QList<int> changed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].showsSameAs(m_rows[i]))
            changed.append(int(i));
    }
    m_rows = std::move(rows);
    for (int i : changed)
        Q_EMIT dataChanged(index(i), index(i));
    return !changed.isEmpty();
}

} // namespace tandril
