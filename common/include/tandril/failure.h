#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tandril {

// A failure carrying a text for the user or the log. Every failure the programs raise derives from it, so a caller
// that only needs the text catches this one type.
class Failure : public std::exception
{
public:
    explicit Failure(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};

// An operation used in a state that does not allow it (a second initialisation, a call before initialisation).
class StateError : public Failure
{
public:
    using Failure::Failure;
};

} // namespace tandril
