#pragma once

#include <QFont>
#include <QWidget>

namespace tandril {

// A text painted in a colour asked of the current theme at each paint, so it follows a change of theme. One line
// cut with an ellipsis when narrow, or wrapped over as many lines as it needs.
class TextLine : public QWidget
{
    Q_OBJECT
public:
    using ColorFn = QColor (*)();

    TextLine(const QString &text, const QFont &font, ColorFn color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setWrapping(bool wrap);
    void setAlignment(Qt::Alignment alignment);
    QColor color() const { return m_color(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    ColorFn m_color;
    bool m_wrap = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace tandril
