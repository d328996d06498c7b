#include "abi/core_runtime.h"

#include "dispatch/dispatcher.h"

namespace tandril::core {

CoreRuntime &CoreRuntime::instance()
{
    static CoreRuntime *runtime = new CoreRuntime;
    return *runtime;
}

wire::SealedBuffer CoreRuntime::callSync(std::int32_t id, QByteArrayView args)
{
    return dispatchSync(m_service, id, args);
}

void CoreRuntime::callAsync(std::int32_t id, std::int64_t port, QByteArray args)
{
    std::lock_guard guard(m_hostMutex);
    if (!m_worker)
        return;
    m_calls.begin(port);
    m_worker->post([this, id, port, args = std::move(args)] { dispatchAsync(m_service, m_calls, id, port, args); });
}

void CoreRuntime::failAsync(std::int64_t port, const QString &text)
{
    std::lock_guard guard(m_hostMutex);
    if (!m_worker)
        return;
    m_calls.begin(port);
    m_worker->post([this, port, text] { m_calls.fail(port, text); });
}

bool CoreRuntime::initHost(app_core_post_fn post)
{
    std::lock_guard guard(m_hostMutex);
    if (m_worker || !post)
        return false;
    m_calls.setPost(post);
    m_worker = std::make_unique<Worker>();
    m_service.attachWorker(m_worker->context());
    return true;
}

void CoreRuntime::shutdown()
{
    std::lock_guard guard(m_hostMutex);
    m_worker.reset();
    m_calls.failAll(QStringLiteral("The core is shutting down"));
    m_calls.setPost(nullptr);
    std::lock_guard serviceGuard(m_service.mutex());
    m_service.close();
}

} // namespace tandril::core
