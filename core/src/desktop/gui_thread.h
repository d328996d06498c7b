#pragma once

#include "tandril/failure.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>

namespace tandril::core {

// The host's graphical application, or none when the host runs without one (then the core has no clipboard).
inline QGuiApplication *hostGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

// Awaitable that runs a function on the host's GUI thread (where the clipboard and desktop services live) and
// resumes the coroutine on the thread of resumeOn. A failure inside the function is rethrown at the co_await.
template <typename T>
class GuiThreadCall
{
public:
    GuiThreadCall(QObject *resumeOn, std::function<T()> fn) : m_resumeOn(resumeOn), m_fn(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        QGuiApplication *app = hostGuiApplication();
        if (!app) {
            m_error = std::make_exception_ptr(Failure(
                QStringLiteral("The system clipboard is not available: the host has no graphical application")));
            QMetaObject::invokeMethod(
                m_resumeOn, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            return;
        }
        QObject *resumeOn = m_resumeOn;
        QMetaObject::invokeMethod(
            app,
            [this, awaiting, resumeOn] {
                try {
                    m_value.emplace(m_fn());
                } catch (...) {
                    m_error = std::current_exception();
                }
                QMetaObject::invokeMethod(
                    resumeOn, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    T await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_value);
    }

private:
    QObject *m_resumeOn;
    std::function<T()> m_fn;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace tandril::core
