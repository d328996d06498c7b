// Writes to the history through the C interface until it is killed: "history_writer DB". After each operation
// has returned it prints one line, so whoever kills it knows what must have survived:
//   added ITEM          an item was added (its sync event is queued)
//   pinned ITEM         a pin was queued as a meta event
// and before it marks a queued event synced, so that event may be gone:
//   marking EVENT ITEM       a sync event
//   metamarking OP ITEM      a meta event

#include "abi_call.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace tandril;

namespace {
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
QJsonObject parse(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    try {
        testing::call<ops::initAppCore>({app.arguments()[1], QStringLiteral("writer")});
        const QString run = QString::number(QCoreApplication::applicationPid());
        for (int n = 0;; ++n) {
            const QString id =
                testing::call<ops::addClipboardItem>({QStringLiteral("clip %1 of run %2").arg(n).arg(run),
                                                      QStringLiteral("TEXT"),
                                                      QStringLiteral("writer")});
            say(QStringLiteral("added ") + id);
            if (n % 3 == 0) {
                const QStringList pending = testing::call<ops::getPendingSyncPayloads>({QStringLiteral("writer")});
                const QJsonObject oldest = parse(pending.last());
                say(QStringLiteral("marking %1 %2")
                        .arg(oldest[QStringLiteral("event_id")].toString(),
                             oldest[QStringLiteral("item_id")].toString()));
                testing::call<ops::markItemSynced>({oldest[QStringLiteral("event_id")].toString()});
            }
            if (n % 4 == 1) {
                testing::call<ops::setClipboardItemPinned>({id, QStringLiteral("writer"), true});
                say(QStringLiteral("pinned ") + id);
            }
            if (n % 8 == 5) {
                const QJsonObject first = parse(testing::call<ops::getPendingMetaEvents>().first());
                say(QStringLiteral("metamarking %1 %2")
                        .arg(first[QStringLiteral("op_id")].toString(), first[QStringLiteral("item_id")].toString()));
                testing::call<ops::markMetaEventSynced>({first[QStringLiteral("op_id")].toString()});
            }
        }
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
