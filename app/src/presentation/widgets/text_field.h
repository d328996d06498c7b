#pragma once

#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace tandril {

class IconButton;

// A filled, outlined text field with a label that floats above the text once the field has focus or content,
// an optional show/hide toggle for passwords, and a message line under it for validation errors.
class TextField : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        plain,
        email,
        number,
        password,
    };

    TextField(const QString &label, Kind kind = Kind::plain, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    QLineEdit *lineEdit() const { return m_edit; }

    // Validation message under the field; "" hides it.
    void setError(const QString &message);
    QString error() const { return m_error; }

    // Password fields: masked until the toggle (with the given tool tips) is pressed.
    void addVisibilityToggle(const QString &showTip, const QString &hideTip);
    bool isMasked() const { return m_edit->echoMode() == QLineEdit::Password; }
    IconButton *visibilityToggle() const { return m_toggle; }

Q_SIGNALS:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutEdit();
    void setMasked(bool masked);
    bool isFloating() const;
    QRect frameRect() const;

    QString m_label;
    QString m_error;
    QLineEdit *m_edit;
    QLabel *m_errorLabel;
    IconButton *m_toggle = nullptr;
    QString m_showTip;
    QString m_hideTip;
};

} // namespace tandril
