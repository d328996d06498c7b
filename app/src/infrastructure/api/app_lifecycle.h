#pragma once

#include <QObject>

namespace tandril {

// The application's lifecycle as the session keeper sees it. The executable feeds it from the GUI toolkit's
// application-state notifications, so this library stays free of the GUI module.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        resumed, // the application became active
        inactive,
        hidden,
        paused,
    };
    Q_ENUM(State)

    using QObject::QObject;

    void report(State state) { Q_EMIT stateChanged(state); }

Q_SIGNALS:
    void stateChanged(tandril::AppLifecycle::State state);
};

} // namespace tandril
