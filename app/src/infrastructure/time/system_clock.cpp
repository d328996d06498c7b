/*
 * Implements the clock with real time. `now` reads UTC wall-clock time, `sleep` suspends the
 * coroutine on a Qt timer, and periodic ticks come from a QTimer owned by the returned handle.
 */
#include "infrastructure/time/system_clock.h"

#include <QCoroTimer>
#include <QTimer>

namespace tandril {

namespace {

class QtPeriodicTimer : public PeriodicTimer
{
public:
    QtPeriodicTimer(std::chrono::milliseconds period, std::function<void()> onTick)
    {
        m_timer.setInterval(period);
        // The timer is the connection's context, so destroying the handle, and with it the timer,
        // stops further calls to the tick callback.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

std::unique_ptr<PeriodicTimer> SystemClock::startPeriodic(std::chrono::milliseconds period,
                                                          std::function<void()> onTick)
{
    return std::make_unique<QtPeriodicTimer>(period, std::move(onTick));
}

} // namespace tandril
