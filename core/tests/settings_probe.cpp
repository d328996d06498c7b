// A separate process for the restart test: "settings_probe DB set KEY VALUE" or "settings_probe DB get KEY".
// Prints the value read, or <none>.

#include "abi_call.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tandril;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    QTextStream out(stdout);
    try {
        testing::call<ops::initAppCore>({args[1], QStringLiteral("probe-device")});
        if (args[2] == QLatin1String("set") && args.size() == 5) {
            testing::call<ops::setSetting>({args[3], args[4]});
        } else if (args[2] == QLatin1String("get")) {
            const std::optional<QString> value = testing::call<ops::getSetting>({args[3]});
            out << (value ? *value : QStringLiteral("<none>"));
        } else {
            return 2;
        }
    } catch (const Failure &failure) {
        QTextStream(stderr) << failure.text();
        return 1;
    }
    app_core_shutdown();
    return 0;
}
