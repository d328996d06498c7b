#pragma once

#include "util/clock.h"
#include "worker/async_reply.h"

#include "tandril/wire/operations.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace tandril::core {

class ClipboardWatcher;
class Database;
class HistoryEngine;
class SettingsStore;
struct ClipboardReading;
class TransferHub;
class LiveSync;

// What a handler returns: the operation's result type, or a type with the same bytes on the wire that is cheaper
// to produce (the dispatcher checks the equivalence).
template <typename Op>
struct HandlerResult
{
    using type = typename Op::Result;
};
template <>
struct HandlerResult<ops::getSetting>
{
    using type = std::optional<wire::Utf8Text>;
};

// What the core does for each operation of the table: one handle overload per operation, declared from the
// table itself so none can be missing. Synchronous handlers return the result or throw Failure with the error
// text; asynchronous ones run on the worker thread and answer through their AsyncReply.
class CoreService
{
public:
    CoreService();
    ~CoreService();

#define TANDRIL_CORE_HANDLER(opId, opName, opMode, ...) TANDRIL_CORE_HANDLER_##opMode(opName)
#define TANDRIL_CORE_HANDLER_Sync(opName)                                                                              \
    HandlerResult<ops::opName>::type handle(ops::opName, const ops::opName::Args &args);
#define TANDRIL_CORE_HANDLER_Async(opName)                                                                             \
    void handle(ops::opName, ops::opName::Args args, AsyncReply<ops::opName::Result> reply);
    TANDRIL_CORE_OPERATIONS(TANDRIL_CORE_HANDLER)
#undef TANDRIL_CORE_HANDLER
#undef TANDRIL_CORE_HANDLER_Sync
#undef TANDRIL_CORE_HANDLER_Async

    // Held by the dispatcher around every synchronous operation, and by any other thread that touches state.
    std::recursive_mutex &mutex()
    {
        return m_mutex;
    }

    // Closes the database; later operations answer as before initAppCore.
    void close();

    // Hands over the worker thread's context object once the host is set: network work is created there.
    void attachWorker(QObject *workerContext);

private:
    std::unique_ptr<TransferHub> makeTransferHub();
    std::unique_ptr<LiveSync> makeLiveSync();
    Database &database();
    SettingsStore &settings();
    HistoryEngine &history();
    void captured(const ClipboardReading &reading);

    std::recursive_mutex m_mutex;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<HistoryEngine> m_history;
    ClipboardWatcher *m_watcher = nullptr;
    QString m_deviceId;
    // Object storage and transfers (core/src/transfers), the websocket (core/src/ws).
    std::unique_ptr<TransferHub> m_transfers;
    std::unique_ptr<LiveSync> m_live;
};

} // namespace tandril::core
