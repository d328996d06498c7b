// How fast a clip travels between two devices of one account over the real server on loopback, through the core's
// websocket: the core (this process, device A) against a plain websocket client (device B).
//   outgoing: an item added to A's history until B's socket receives it pushed by the server;
//   incoming: an event B sends until A's core has applied it (its watermark moved);
//   baseline: a {"type": "ping"} / {"type": "pong"} round trip on B's socket to the same server.
// The copy-to-other-device time a user sees is about both legs plus the receiving history screen's once-a-second
// poll (0.5 s on average); that estimate is printed too (target: median under 1.5 s).

#include "abi_call.h"
#include "support/backend_client.h"
#include "support/real_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

using namespace tandril;
using testing::call;

namespace {

constexpr int samples = 60;

void dropReply(int64_t, const uint8_t *, int32_t) {}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Runs the event loop until done() holds, looking every millisecond; false after 10 s.
template <typename Done>
bool waitFor(Done done)
{
    QElapsedTimer limit;
    limit.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || limit.elapsed() > 10'000)
            loop.quit();
    });
    look.start();
    if (!done())
        loop.exec();
    return done();
}

void print(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double p) { return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))]; };
    std::printf("%-34s p50 %7.2f ms  p90 %7.2f ms  max %7.2f ms  (%zu samples)\n",
                what,
                at(0.5),
                at(0.9),
                ms.back(),
                ms.size());
}

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

QJsonObject itemAdded(const QString &itemId, const QString &text)
{
    return {{QStringLiteral("event_id"), newUuid()},
            {QStringLiteral("event_type"), QStringLiteral("ITEM_ADDED")},
            {QStringLiteral("item_id"), itemId},
            {QStringLiteral("group_id"), QString()},
            {QStringLiteral("origin_device_id"), QStringLiteral("device-b")},
            {QStringLiteral("content_type"), QStringLiteral("TEXT")},
            {QStringLiteral("content_hash"), QString(64, u'0')},
            {QStringLiteral("payload_size_bytes"), text.size()},
            {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.678Z")},
            {QStringLiteral("preview_text"), text},
            {QStringLiteral("content"), QJsonValue()},
            {QStringLiteral("file_name"), QJsonValue()},
            {QStringLiteral("source_app"), QJsonValue()}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        testing::RealServer server(QDir(app.applicationDirPath()).filePath(QStringLiteral("tandril-server")));
        qputenv("TANDRIL_CA_FILE", server.certificateFile().toUtf8());
        testing::BackendClient backend(server.host(), server.certificateFile());
        const QString email = newUuid() + QStringLiteral("@example.org");
        const QString password = QStringLiteral("correct horse battery");
        const QString tokenA =
            backend.signIn(QStringLiteral("/api/v1/auth/register"), email, password, QStringLiteral("device-a"));
        const QString tokenB =
            backend.signIn(QStringLiteral("/api/v1/auth/login"), email, password, QStringLiteral("device-b"));

        QTemporaryDir dir;
        app_core_init_host(dropReply, nullptr);
        call<ops::initAppCore>({dir.filePath(QStringLiteral("core.db")), QStringLiteral("device-a")});
        call<ops::setSetting>(
            {QStringLiteral("backend_ws_url"), QStringLiteral("wss://") + server.host() + QStringLiteral("/ws")});
        call<ops::setSetting>({QStringLiteral("access_token"), tokenA});
        call<ops::setSetting>({QStringLiteral("auth_device_id"), QStringLiteral("device-a")});
        call<ops::setSyncEnabled>({true});

        QWebSocket deviceB;
        deviceB.setSslConfiguration(backend.tls());
        QNetworkRequest upgrade(QUrl(QStringLiteral("wss://") + server.host() + QStringLiteral("/ws")));
        upgrade.setRawHeader("Authorization", "Bearer " + tokenB.toUtf8());
        upgrade.setRawHeader("X-Device-Id", "device-b");
        QSet<QString> arrivedAtB;
        int pongs = 0;
        QObject::connect(&deviceB, &QWebSocket::textMessageReceived, &app, [&](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = message.value(QStringLiteral("type")).toString();
            if (type == QStringLiteral("event"))
                arrivedAtB.insert(
                    message.value(QStringLiteral("event")).toObject().value(QStringLiteral("item_id")).toString());
            else if (type == QStringLiteral("pong"))
                ++pongs;
        });
        deviceB.open(upgrade);
        if (!waitFor([&] { return deviceB.state() == QAbstractSocket::ConnectedState; }))
            throw Failure(QStringLiteral("device B could not connect"));
        // A is connected once its first item has been acknowledged.
        call<ops::addClipboardItem>({QStringLiteral("warm-up"), QStringLiteral("TEXT"), QStringLiteral("device-a")});
        if (!waitFor([] { return call<ops::getPendingSyncPayloads>({QStringLiteral("device-a")}).isEmpty(); }))
            throw Failure(QStringLiteral("the core's websocket did not deliver"));

        std::vector<double> baseline, outgoing, incoming;
        QElapsedTimer clock;
        for (int i = 0; i < samples; ++i) {
            const int before = pongs;
            clock.start();
            deviceB.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
            waitFor([&] { return pongs > before; });
            baseline.push_back(double(clock.nsecsElapsed()) / 1e6);

            clock.start();
            const QString itemId = call<ops::addClipboardItem>(
                {QStringLiteral("outgoing %1").arg(i), QStringLiteral("TEXT"), QStringLiteral("device-a")});
            if (!waitFor([&] { return arrivedAtB.contains(itemId); }))
                throw Failure(QStringLiteral("an item never reached device B"));
            outgoing.push_back(double(clock.nsecsElapsed()) / 1e6);

            const std::int64_t mark = call<ops::getSyncWatermark>();
            clock.start();
            deviceB.sendTextMessage(
                compact({{QStringLiteral("type"), QStringLiteral("event")},
                         {QStringLiteral("event"), itemAdded(newUuid(), QStringLiteral("incoming %1").arg(i))}}));
            if (!waitFor([&] { return call<ops::getSyncWatermark>() > mark; }))
                throw Failure(QStringLiteral("an event from device B was never applied"));
            incoming.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        print("baseline ping/pong on B's socket", baseline);
        print("outgoing: added on A -> B's socket", outgoing);
        print("incoming: sent by B -> applied on A", incoming);
        // Both legs counted whole (each includes one server hop too many), so the estimate errs on the slow side.
        const double copyToOther = median(outgoing) + median(incoming) + 500.0;
        std::printf("copy to another device, estimated median with a 1 s history poll: %.0f ms (target < 1500) %s\n",
                    copyToOther,
                    copyToOther < 1500 ? "ok" : "OVER");
        app_core_shutdown();
        return copyToOther < 1500 ? 0 : 1;
    } catch (const Failure &failure) {
        std::fprintf(stderr, "bench_live_latency: %s\n", qUtf8Printable(failure.text()));
        app_core_shutdown();
        return 2;
    }
}
