#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace tandril::core {

// The text a failed object-storage request becomes: the storage's own message and code when it sent an S3 error
// document, else the HTTP status, else the network's description. Never includes a URL (presigned links carry a
// signature).
QString storageErrorText(QNetworkReply &reply, const QByteArray &body);

} // namespace tandril::core
