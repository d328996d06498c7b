#pragma once

#include "app_core.h"

#include "service/core_service.h"
#include "worker/pending_calls.h"
#include "worker/worker.h"

#include <memory>
#include <mutex>

namespace tandril::core {

// Everything the C entry points reach: the service, the host's post function, the worker thread and the calls
// waiting on it. One per process, created on first use and never destroyed (a static destructor would run after
// the host's Qt objects are gone); app_core_shutdown stops what runs.
class CoreRuntime
{
public:
    static CoreRuntime &instance();

    wire::SealedBuffer callSync(std::int32_t id, QByteArrayView args);
    // Without a host there is no way to reply, so the call is dropped: its buffer is freed and nothing is posted.
    void callAsync(std::int32_t id, std::int64_t port, QByteArray args);
    // A malformed asynchronous call (bad lengths) still gets its one reply, an error.
    void failAsync(std::int64_t port, const QString &text);

    // Returns false when a host is already set.
    bool initHost(app_core_post_fn post);
    void shutdown();

private:
    CoreRuntime() = default;

    CoreService m_service;
    PendingCalls m_calls;
    std::mutex m_hostMutex;
    std::unique_ptr<Worker> m_worker;
};

} // namespace tandril::core
