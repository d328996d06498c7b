#pragma once

#include "infrastructure/time/clock.h"

// After a Qt header: moc cannot parse the standard <concepts> header when it comes first.
#include "infrastructure/async/shared_result.h"

#include <QList>

#include <memory>

namespace tandril::testing {

// A clock that stands still until the test moves it. Sleeps and periodic ticks fire, in time order, while
// advance() passes their deadlines.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::unique_ptr<PeriodicTimer> startPeriodic(std::chrono::milliseconds period,
                                                 std::function<void()> onTick) override;

    void advance(std::chrono::milliseconds by);
    // Moves time to the earliest pending sleep's deadline and wakes it; false when nothing sleeps.
    bool advanceToNextSleep();

    int pendingSleeps() const { return int(m_sleepers.size()); }
    const QList<std::chrono::milliseconds> &requestedSleeps() const { return m_requestedSleeps; }
    int runningPeriodicTimers() const;

private:
    struct Sleeper
    {
        QDateTime deadline;
        std::shared_ptr<SharedResult<bool>> wake;
    };
    struct Periodic
    {
        std::chrono::milliseconds period;
        QDateTime next;
        std::function<void()> onTick;
        bool running = true;
    };
    class Handle;

    bool fireNextDueBy(const QDateTime &limit);

    QDateTime m_now;
    QList<Sleeper> m_sleepers;
    QList<std::shared_ptr<Periodic>> m_periodics;
    QList<std::chrono::milliseconds> m_requestedSleeps;
};

} // namespace tandril::testing
