#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace tandril {

// One request to the backend, kept as plain data so that it can be sent again after a token refresh.
struct HttpRequest
{
    QByteArray method{};
    QString path{}; // relative to the base URL, beginning "/api/v1/"
    QUrlQuery query{};
    std::optional<QByteArray> body{}; // JSON text; none sends no body
    QList<QPair<QByteArray, QByteArray>> headers{};

    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
};

// What the backend answered: its status and its body, decoded from JSON when it is JSON and kept as text
// otherwise (null when empty).
struct HttpResponse
{
    int status = 0;
    QJsonValue body;
};

} // namespace tandril
