#pragma once

#include "support/child_process.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <vector>

namespace tandril::e2e {

// A private X server (Xvfb picks a free display number itself) with its own clipboard, and the X tools the
// scenario drives it with: xclip for the clipboard, xdotool for real keyboard and pointer input.
class XDisplay
{
public:
    explicit XDisplay(const QString &logFile);
    ~XDisplay();

    QString name() const { return m_name; } // ":N"
    // The scenario's environment with DISPLAY pointing here.
    QProcessEnvironment environment() const;

    // Puts data on the CLIPBOARD selection as the given type; a running xclip owns it until someone else takes it.
    void copy(const QByteArray &data, const QString &mimeType = QStringLiteral("UTF8_STRING"));
    // What the CLIPBOARD selection's owner gives for the type; empty when there is no owner or no such type.
    QByteArray paste(const QString &mimeType = QStringLiteral("UTF8_STRING")) const;
    // The types the CLIPBOARD selection's owner offers.
    QStringList targets() const;

    // Runs xdotool with the arguments on this display and returns its output.
    QByteArray xdotool(const QStringList &arguments) const;

private:
    ChildProcess m_xvfb;
    QString m_name;
    QString m_logFile;
    std::vector<std::unique_ptr<ChildProcess>> m_clipboardOwners;
};

} // namespace tandril::e2e
