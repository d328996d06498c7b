#include "worker/worker.h"

namespace tandril::core {

Worker::Worker() : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("app_core worker"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

Worker::~Worker()
{
    // Jobs queued before this point still run; then the context is deleted on its own thread and the loop ends.
    QObject *context = m_context;
    QMetaObject::invokeMethod(
        context,
        [context] {
            delete context;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (QThread::currentThread() != &m_thread)
        m_thread.wait();
}

void Worker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

} // namespace tandril::core
