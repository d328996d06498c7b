/*
 * Gives tests a clock whose time moves only in advance() and advanceToNextSleep(). Sleep registers
 * a deadline and suspends on a shared result. startPeriodic registers a repeating tick record
 * shared with the returned handle. fireNextDueBy fires the single earliest due event, setting
 * now() to its deadline first. advance repeats it until nothing is due before the target.
 */
#include "support/fake_clock.h"

namespace tandril::testing {

class FakeClock::Handle : public PeriodicTimer
{
public:
    explicit Handle(std::shared_ptr<Periodic> periodic) : m_periodic(std::move(periodic)) {}
    // The shared record outlives the handle. The clock still sees it, stopped, until fireNextDueBy
    // prunes it.
    ~Handle() override { m_periodic->running = false; }

private:
    std::shared_ptr<Periodic> m_periodic;
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    m_requestedSleeps.append(duration);
    auto wake = std::make_shared<SharedResult<bool>>();
    // A zero duration gives a deadline equal to now. That sleeper wakes on the next advance, even
    // advance(0).
    m_sleepers.append(Sleeper{m_now.addMSecs(duration.count()), wake});
    co_await wake->wait();
}

std::unique_ptr<PeriodicTimer> FakeClock::startPeriodic(std::chrono::milliseconds period, std::function<void()> onTick)
{
    // The first tick is due one period after now, not at once.
    auto periodic = std::make_shared<Periodic>(Periodic{period, m_now.addMSecs(period.count()), std::move(onTick)});
    m_periodics.append(periodic);
    return std::make_unique<Handle>(periodic);
}

int FakeClock::runningPeriodicTimers() const
{
    return int(std::count_if(m_periodics.begin(), m_periodics.end(), [](const auto &p) { return p->running; }));
}

bool FakeClock::fireNextDueBy(const QDateTime &limit)
{
    // Stopped timers are dropped before choosing; runningPeriodicTimers counts them only until
    // then.
    m_periodics.removeIf([](const auto &p) { return !p->running; });
    qsizetype sleeper = -1;
    for (qsizetype i = 0; i < m_sleepers.size(); ++i) {
        if (m_sleepers[i].deadline <= limit && (sleeper < 0 || m_sleepers[i].deadline < m_sleepers[sleeper].deadline))
            sleeper = i;
    }
    std::shared_ptr<Periodic> periodic;
    for (const auto &p : m_periodics) {
        if (p->next <= limit && (!periodic || p->next < periodic->next))
            periodic = p;
    }
    // A periodic fires only if strictly earlier, so on equal deadlines the sleeper goes first. The
    // next tick is scheduled before onTick runs, and now() reads the tick time inside the
    // callback.
    if (periodic && (sleeper < 0 || periodic->next < m_sleepers[sleeper].deadline)) {
        m_now = periodic->next;
        periodic->next = m_now.addMSecs(periodic->period.count());
        periodic->onTick();
        return true;
    }
    if (sleeper < 0)
        return false;
    const Sleeper due = m_sleepers.takeAt(sleeper);
    m_now = due.deadline;
    due.wake->set(true);
    return true;
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const QDateTime target = m_now.addMSecs(by.count());
    // Events that callbacks register inside the window fire too. For example, an 800 ms periodic
    // and advance(2000) tick at 800 and 1600, then now is 2000.
    while (fireNextDueBy(target)) {
    }
    m_now = target;
}

bool FakeClock::advanceToNextSleep()
{
    if (m_sleepers.isEmpty())
        return false;
    QDateTime earliest = m_sleepers.first().deadline;
    for (const auto &s : m_sleepers)
        earliest = std::min(earliest, s.deadline);
    // Periodic ticks due before that deadline fire first, in time order.
    advance(std::chrono::milliseconds(m_now.msecsTo(earliest)));
    return true;
}

} // namespace tandril::testing
