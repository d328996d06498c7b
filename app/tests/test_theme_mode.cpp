/*
 * Checks how ThemeModeNotifier picks the mode from the "app_theme" setting and how it stores
 * toggles, using a settings store that can be made to throw Failure. Only the exact word "light"
 * gives light mode. An absent, empty, differently cased or unreadable value gives dark, and a
 * failed write still changes the mode for the run.
 */
#include "application/theme_provider.h"
#include "infrastructure/settings/in_memory_settings_store.h"

#include <tandril/failure.h>

#include <QSignalSpy>
#include <QTest>

using namespace tandril;

namespace {

// A store whose reads or writes fail, as the core's do when its database is unavailable.
class FailingSettingsStore : public InMemorySettingsStore
{
public:
    // Set after any seeding, so a stored value is written before reads start failing.
    bool failReads = false;
    bool failWrites = false;

    std::optional<QString> get(const QString &key) override
    {
        if (failReads)
            throw Failure(QStringLiteral("database is locked"));
        return InMemorySettingsStore::get(key);
    }
    void set(const QString &key, const QString &value) override
    {
        if (failWrites)
            throw Failure(QStringLiteral("disk full"));
        InMemorySettingsStore::set(key, value);
    }
};

} // namespace

class TestThemeMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theStoredWordChoosesTheMode_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" leaves the setting out
        QTest::addColumn<bool>("failRead");
        QTest::addColumn<bool>("dark");
        QTest::newRow("absent") << "<none>" << false << true;
        QTest::newRow("light") << "light" << false << false;
        QTest::newRow("dark") << "dark" << false << true;
        // The comparison is case-sensitive: "Light" does not count as "light".
        QTest::newRow("other case") << "Light" << false << true;
        QTest::newRow("empty") << "" << false << true;
        // A read that throws falls back to dark instead of escaping the constructor.
        QTest::newRow("unreadable") << "light" << true << true;
    }

    void theStoredWordChoosesTheMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, failRead);
        QFETCH(bool, dark);
        FailingSettingsStore settings;
        if (stored != QStringLiteral("<none>"))
            settings.set(QStringLiteral("app_theme"), stored);
        settings.failReads = failRead;
        ThemeModeNotifier theme(settings);
        QCOMPARE(theme.isDark(), dark);
    }

    void togglingTwiceReturnsAndRemembersTheWord()
    {
        FailingSettingsStore settings;
        ThemeModeNotifier theme(settings);
        // Attached before the first toggle, so each of the two changes is counted.
        QSignalSpy changes(&theme, &ThemeModeNotifier::stateChanged);
        theme.toggle();
        QCOMPARE(theme.state(), ThemeMode::light);
        QCOMPARE(settings.value(QStringLiteral("app_theme")), QStringLiteral("light"));
        theme.toggle();
        QCOMPARE(theme.state(), ThemeMode::dark);
        QCOMPARE(settings.value(QStringLiteral("app_theme")), QStringLiteral("dark"));
        QCOMPARE(changes.size(), 2);
    }

    void aFailedWriteStillChangesTheModeForThisRun()
    {
        FailingSettingsStore settings;
        settings.failWrites = true;
        ThemeModeNotifier theme(settings);
        theme.toggle();
        QCOMPARE(theme.state(), ThemeMode::light);
        // values() shows that the failed write stored nothing, even though state() already reports
        // light.
        QVERIFY(!settings.values().contains(QStringLiteral("app_theme")));
    }
};

QTEST_GUILESS_MAIN(TestThemeMode)
#include "test_theme_mode.moc"
