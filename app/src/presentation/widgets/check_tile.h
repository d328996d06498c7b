#pragma once

#include <QAbstractButton>

namespace tandril {

// A row with a check box before a title and an optional subtitle; the whole row toggles it.
class CheckTile : public QAbstractButton
{
    Q_OBJECT
public:
    CheckTile(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
};

} // namespace tandril
