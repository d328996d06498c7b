// One signed-in installation of the application without its screens, for tests that need several devices: the real
// core (app_core.so beside this program) in a data folder of its own, the real backend client, SyncNotifier with
// sync on and ClipboardNotifier. The core is one per process, so each device is a process of its own.
//
//   sync_device --data DIR --host HOST:PORT --ca FILE --email E --password P (--register | --login) [--rest-only]
//
// --rest-only leaves the core's websocket without an address, so everything travels by the sync engine's ticks.
// Once signed in it prints {"ready": true, "device_id", "user_id"}; then it reads one command per line and answers
// each with one JSON line ({"error": text} on failure):
//   add TEXT                 {"id"}: the text added to the history as if copied
//   pin ID 0|1, favorite ID 0|1, delete ID      {"ok": true}, through ClipboardNotifier
//   share TEAM_ID,...        {"ok": true}: the selected groups (new items are shared with them)
//   list                     {"items": [{"id", "text", "pinned", "favorite", "group"}]} after ClipboardNotifier.load
//   team-create NAME         {"id", "code"};  team-join CODE  {"id"}
// It ends at the end of its input.

#include "application/clipboard_service.h"
#include "application/providers.h"
#include "application/sync_service.h"
#include "bridge/core_lib.h"
#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/settings/settings_store.h"
#include "startup/bring_up_core.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace tandril;

namespace {

void answer(const QJsonObject &message)
{
    std::fputs(QJsonDocument(message).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject listed(const ClipboardState &state)
{
    QJsonArray items;
    for (const ClipboardItemPtr &item : state.items) {
        items.append(QJsonObject{{QStringLiteral("id"), item->id},
                                 {QStringLiteral("text"), item->previewText},
                                 {QStringLiteral("pinned"), item->isPinned},
                                 {QStringLiteral("favorite"), item->isFavorite},
                                 {QStringLiteral("group"), item->groupId}});
    }
    return {{QStringLiteral("items"), items}};
}

class Device
{
public:
    Device(DeploymentConfig config, bool restOnly) : m_config(config), m_providers(config), m_restOnly(restOnly) {}

    QCoro::Task<> start(QString email, QString password, bool registering)
    {
        const StartupResult started = co_await bringUpCore(&bridge::CoreLib::instance(), m_config);
        if (started.failed)
            throw Failure(started.error);
        SettingsStore &settings = m_providers.settingsStore();
        m_deviceId = settings.value(QStringLiteral("mw_device_id"));
        AuthApiService &auth = m_providers.authApiServiceProvider();
        // Not a conditional expression: g++ 12 miscompiles co_await in the operands of ?:.
        AuthTokens tokens;
        if (registering)
            tokens = co_await auth.registerAccount(email, password, m_deviceId);
        else
            tokens = co_await auth.login(email, password, m_deviceId);
        // What the sign-in screen keeps.
        settings.set(QStringLiteral("mw_access_token"), tokens.accessToken);
        settings.set(QStringLiteral("mw_refresh_token"), tokens.refreshToken);
        settings.set(QStringLiteral("mw_user_id"), tokens.userId);
        settings.set(QStringLiteral("backend_ws_url"), m_restOnly ? QString() : m_config.websocketUrl());
        settings.set(QStringLiteral("access_token"), tokens.accessToken);
        settings.set(QStringLiteral("auth_device_id"), m_deviceId);
        co_await m_providers.syncProvider().setEnabled(true);
        answer({{QStringLiteral("ready"), true},
                {QStringLiteral("device_id"), m_deviceId},
                {QStringLiteral("user_id"), tokens.userId}});
    }

    QCoro::Task<QJsonObject> run(QString line)
    {
        const QString command = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        const QString id = rest.section(u' ', 0, 0);
        const bool on = rest.section(u' ', 1, 1) == QStringLiteral("1");
        ClipboardNotifier &clipboard = m_providers.clipboardProvider();
        const QJsonObject ok{{QStringLiteral("ok"), true}};
        if (command == QStringLiteral("add")) {
            const QString itemId = bridge::CoreLib::instance().api().addClipboardItem(
                {.content = rest, .contentType = QStringLiteral("TEXT"), .originDeviceId = m_deviceId});
            co_return QJsonObject{{QStringLiteral("id"), itemId}};
        }
        if (command == QStringLiteral("pin")) {
            co_await clipboard.togglePin(id, on);
            co_return ok;
        }
        if (command == QStringLiteral("favorite")) {
            co_await clipboard.toggleFavorite(id, on);
            co_return ok;
        }
        if (command == QStringLiteral("delete")) {
            co_await clipboard.deleteItem(id, m_deviceId);
            co_return ok;
        }
        if (command == QStringLiteral("share")) {
            GroupIdSet groups;
            for (const QString &group : rest.split(u',', Qt::SkipEmptyParts))
                groups.insert(group);
            co_await clipboard.setSelectedGroups(groups);
            co_return ok;
        }
        if (command == QStringLiteral("list")) {
            co_await clipboard.load();
            if (clipboard.state().error)
                throw Failure(*clipboard.state().error);
            co_return listed(clipboard.state());
        }
        if (command == QStringLiteral("team-create")) {
            const TeamModel team = co_await m_providers.teamApiServiceProvider().createTeam(rest);
            co_return QJsonObject{{QStringLiteral("id"), team.id},
                                  {QStringLiteral("code"), team.inviteCode.value_or(QString())}};
        }
        if (command == QStringLiteral("team-join")) {
            const TeamModel team = co_await m_providers.teamApiServiceProvider().joinTeam(rest);
            co_return QJsonObject{{QStringLiteral("id"), team.id}};
        }
        throw Failure(QStringLiteral("Unknown command: ") + command);
    }

private:
    DeploymentConfig m_config;
    Providers m_providers;
    bool m_restOnly;
    QString m_deviceId;
};

QCoro::Task<> answerCommand(Device &device, QString line)
{
    try {
        const QJsonObject result = co_await device.run(line);
        answer(result);
    } catch (const std::exception &failure) {
        answer({{QStringLiteral("error"), QString::fromUtf8(failure.what())}});
    }
}

QCoro::Task<> startDevice(Device &device, QString email, QString password, bool registering)
{
    try {
        co_await device.start(email, password, registering);
    } catch (const std::exception &failure) {
        answer({{QStringLiteral("error"), QString::fromUtf8(failure.what())}});
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    for (const char *name : {"data", "host", "ca", "email", "password"})
        options.addOption({QString::fromLatin1(name), QString(), QStringLiteral("value")});
    for (const char *flag : {"register", "login", "rest-only"})
        options.addOption({QString::fromLatin1(flag), QString()});
    options.process(app);

    DeploymentConfig config;
    config.backendHost = options.value(QStringLiteral("host"));
    config.caFile = options.value(QStringLiteral("ca"));
    config.dataDir = options.value(QStringLiteral("data"));
    // The core reads its extra authority from the environment.
    qputenv("TANDRIL_CA_FILE", config.caFile.toUtf8());
    Device device(config, options.isSet(QStringLiteral("rest-only")));
    startDevice(device,
                options.value(QStringLiteral("email")),
                options.value(QStringLiteral("password")),
                options.isSet(QStringLiteral("register")));

    // Commands are answered one at a time, in order; the caller waits for each answer before the next.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                answerCommand(device, line);
        }
    });
    return QCoreApplication::exec();
}
