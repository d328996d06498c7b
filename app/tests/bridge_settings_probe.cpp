// Opens a core database through the whole bridge in a process of its own and writes or reads one setting:
//   bridge_settings_probe DB set KEY VALUE
//   bridge_settings_probe DB get KEY        prints the value, or <none>
#include "bridge/bridge_init.h"
#include "bridge/generated/api.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tandril;

namespace {

QCoro::Task<int> run(QStringList args)
{
    co_await bridge::initBridge();
    bridge::initAppCore({.dbPath = args[1], .deviceId = QStringLiteral("probe-device")});
    if (args[2] == QStringLiteral("set") && args.size() == 5) {
        bridge::setSetting({.key = args[3], .value = args[4]});
        co_return 0;
    }
    if (args[2] == QStringLiteral("get") && args.size() == 4) {
        QTextStream(stdout) << bridge::getSetting({.key = args[3]}).value_or(QStringLiteral("<none>"));
        co_return 0;
    }
    co_return 2;
}

QCoro::Task<int> runGuarded(QStringList args)
{
    try {
        co_return co_await run(std::move(args));
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what();
        co_return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 1;
    QCoro::connect(runGuarded(app.arguments()), &app, [&](int s) {
        status = s;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    return status;
}
