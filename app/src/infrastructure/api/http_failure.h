#pragma once

#include <tandril/failure.h>

#include <QJsonValue>

namespace tandril {

// A request through the HTTP client that did not succeed: no answer at all (status 0, no response), or an
// answer whose status lies outside 200-299. It carries the status, the decoded body and the client's own
// description of what went wrong.
class HttpFailure : public Failure
{
public:
    // A failure without a response: the connection failed or timed out.
    static HttpFailure withoutResponse(QString description);
    // A response whose status is not a success.
    static HttpFailure fromResponse(int status, QJsonValue body, QString description);

    bool hasResponse() const { return m_hasResponse; }
    int status() const { return m_status; }
    const QJsonValue &body() const { return m_body; }
    const QString &description() const { return m_description; }

private:
    HttpFailure(bool hasResponse, int status, QJsonValue body, QString description);

    bool m_hasResponse;
    int m_status;
    QJsonValue m_body;
    QString m_description;
};

} // namespace tandril
