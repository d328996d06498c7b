#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tandril {

class ApiClient;

// The sync traffic: posting this device's queued events and meta events, and fetching the events recorded since
// a sequence number. Failures of the shared client reach the caller unchanged.
class MosswickApiService
{
public:
    static constexpr int pageSize = 200;

    explicit MosswickApiService(ApiClient &client) : m_client(client) {}

    // Posts the payload as it is; raises a ParseFailure without sending when it is not a JSON object.
    QCoro::Task<bool> ingestEvent(QString payloadJson);
    QCoro::Task<bool> ingestMetaEvent(QJsonObject metaEvent);
    // The "events" list of the answer, or an empty list when the answer has none.
    QCoro::Task<QJsonArray> getEventsFromSequence(qint64 fromSequence);

private:
    ApiClient &m_client;
};

} // namespace tandril
