/*
 * Starts a private Xvfb server, learns its display number from the server's stdout, and runs xclip
 * and xdotool against it through environment(). The X clipboard is served by the process that owns
 * it, so copy keeps each xclip in m_clipboardOwners, and the destructor releases them before
 * stopping Xvfb. paste and targets read through a one-shot xclip and turn a failure into an empty
 * result.
 */
#include "support/x_display.h"

#include "tandril/failure.h"

#include <QDeadlineTimer>

namespace tandril::e2e {

XDisplay::XDisplay(const QString &logFile) : m_logFile(logFile)
{
    // Xvfb writes the display number it found free to the descriptor given with -displayfd: here its stdout.
    m_xvfb.process().setStandardErrorFile(logFile, QIODevice::Append);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"),
                  QStringLiteral("1"),
                  QStringLiteral("-screen"),
                  QStringLiteral("0"),
                  QStringLiteral("1280x900x24"),
                  QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")},
                 QProcessEnvironment::systemEnvironment(),
                 QString());
    QByteArray number;
    QDeadlineTimer deadline(30'000);
    // Reads in 100 ms waits until a full line arrives, 30 seconds pass, or Xvfb exits.
    while (!number.contains('\n') && !deadline.hasExpired() && m_xvfb.isRunning()) {
        m_xvfb.process().waitForReadyRead(100);
        number += m_xvfb.process().readAllStandardOutput();
    }
    if (!number.contains('\n'))
        throw Failure(QStringLiteral("Xvfb did not report its display; see ") + logFile);
    // Trimming drops the newline: "99\n" becomes ":99".
    m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

XDisplay::~XDisplay()
{
    // The clipboard owners go before the server they are connected to.
    m_clipboardOwners.clear();
    m_xvfb.stop();
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    return environment;
}

void XDisplay::copy(const QByteArray &data, const QString &mimeType)
{
    // Owners that lost the selection have ended; forget them.
    std::erase_if(m_clipboardOwners, [](const std::unique_ptr<ChildProcess> &owner) { return !owner->isRunning(); });
    // Each copy gets a new xclip.
    auto owner = std::make_unique<ChildProcess>();
    owner->start(QStringLiteral("xclip"),
                 {QStringLiteral("-quiet"),
                  QStringLiteral("-selection"),
                  QStringLiteral("clipboard"),
                  QStringLiteral("-target"),
                  mimeType,
                  QStringLiteral("-in")},
                 environment(),
                 m_logFile);
    owner->process().write(data);
    // Closing its input tells xclip the data is complete.
    owner->process().closeWriteChannel();
    m_clipboardOwners.push_back(std::move(owner));
}

QByteArray XDisplay::paste(const QString &mimeType) const
{
    try {
        return runToEnd(QStringLiteral("xclip"),
                        {QStringLiteral("-out"),
                         QStringLiteral("-selection"),
                         QStringLiteral("clipboard"),
                         QStringLiteral("-target"),
                         mimeType},
                        environment(),
                        10'000);
    } catch (const Failure &) {
        return {}; // no owner, or the owner has no such type
    }
}

QStringList XDisplay::targets() const
{
    QStringList list;
    // TARGETS gives one type per line; blank lines are skipped.
    for (const QByteArray &line : paste(QStringLiteral("TARGETS")).split('\n'))
        if (!line.trimmed().isEmpty())
            list.append(QString::fromUtf8(line.trimmed()));
    return list;
}

QByteArray XDisplay::xdotool(const QStringList &arguments) const
{
    return runToEnd(QStringLiteral("xdotool"), arguments, environment(), 20'000);
}

} // namespace tandril::e2e
