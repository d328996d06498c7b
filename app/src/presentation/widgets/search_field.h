#pragma once

#include <QWidget>

class QLineEdit;

namespace tandril {

class IconButton;

// A rounded search box: a search icon, the hint, and a clear button while the trimmed text is not empty.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    IconButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    IconButton *m_clear;
};

} // namespace tandril
