#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tandril {

// A scrollable column centred in its page, at most maxWidth wide, with a margin on all sides: the shape of the
// sign-in and password reset forms.
class FormColumn : public QWidget
{
    Q_OBJECT
public:
    FormColumn(int maxWidth, int margin, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

} // namespace tandril
