#pragma once

#include "domain/models/clipboard_item.h"

#include <QAbstractListModel>

#include <optional>

namespace tandril {

// One displayed history item with the labels its row or cell shows.
struct HistoryRow
{
    ClipboardItemPtr item;
    QString originLabel;
    QString groupLabel;
    bool isRecent = false;
    std::optional<QString> expiryLabel;

    // Same id and same shown content: the row would paint the same.
    bool showsSameAs(const HistoryRow &other) const;
};

// The displayed history for the list and the grid. Reloads bring new item objects every second, so the model
// compares what its rows show: an update that changes nothing emits nothing and nothing repaints; changed rows
// are reported as changed, new rows in one place as inserted; any other change of which items are shown, or of
// their order, resets the view.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit HistoryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const HistoryRow &row(int index) const { return m_rows.at(index); }
    const QList<HistoryRow> &rows() const { return m_rows; }
    // Returns whether anything the view shows changed.
    bool setRows(QList<HistoryRow> rows);

private:
    // Where the new rows go when rows is the current list with `added` rows inserted in one place; -1 otherwise.
    qsizetype insertionPoint(const QList<HistoryRow> &rows, qsizetype added) const;

    QList<HistoryRow> m_rows;
};

} // namespace tandril
