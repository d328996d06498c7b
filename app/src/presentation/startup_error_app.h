#pragma once

#include <QWidget>

namespace tandril {

// The screen shown instead of the application when the core could not be brought up: an error icon, a heading,
// an explanation, and the failure's text (then its stack trace, when there is one) in selectable monospace. No
// controls; the content scrolls when the window is short.
class StartupErrorApp : public QWidget
{
    Q_OBJECT

public:
    StartupErrorApp(const QString &error, const QString &stackTrace, QWidget *parent = nullptr);

    // The text of the monospace block.
    QString detailsText() const;

private:
    QString m_details;
};

} // namespace tandril
