#pragma once

#include "storage_net/object_store_client.h"
#include "transfers/content_transfers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

namespace tandril::core {

// The network objects of the worker thread: created there as a child of the worker's context and deleted with it.
class NetworkServices : public QObject
{
public:
    NetworkServices(QObject *workerContext, TransferRegistry &registry, WallClock clock = systemWallClock())
        : QObject(workerContext), m_network(this), m_store(m_network, std::move(clock)), m_content(m_store, registry)
    {}
    // Requests still running end as failures first, so the operations waiting on them answer while everything
    // they use still exists.
    ~NetworkServices() override
    {
        for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>())
            reply->abort();
    }

    QNetworkAccessManager &network() { return m_network; }
    ObjectStoreClient &store() { return m_store; }
    ContentTransfers &content() { return m_content; }

private:
    QNetworkAccessManager m_network;
    ObjectStoreClient m_store;
    ContentTransfers m_content;
};

} // namespace tandril::core
