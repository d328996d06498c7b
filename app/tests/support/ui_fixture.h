#pragma once

#include "application/theme_provider.h"
#include "presentation/app/app_services.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/modal_overlay.h"
#include "support/client_fixture.h"

#include <tandril/failure.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace tandril::testing {

// The real backend client against a scripted stub, an in-memory settings store, a clock that stands still and
// recorders for what the user interface asks of the services it does not own (sync, the core's history, the
// update check).
struct UiFixture : ClientFixture
{
    explicit UiFixture(const TestCertificate &certificate) : ClientFixture(certificate), theme(settings)
    {
        loadOutfit();
        AppTheme::apply(AppTheme::forMode(theme.state()));
    }

    AppServices services()
    {
        AppServices s;
        s.settings = &settings;
        s.apiClient = &client;
        s.session = &session;
        s.theme = &theme;
        s.clock = &clock;
        s.setSyncEnabled = [this](bool on) { syncCalls.append(on); };
        s.wipeLocalHistory = [this] {
            ++wipeCalls;
            if (wipeFails)
                throw Failure(QStringLiteral("database is locked"));
        };
        s.checkForUpdates = [this](QPointer<QWidget>) -> QCoro::Task<> {
            ++updateChecks;
            co_return;
        };
        s.websocketUrl = QStringLiteral("wss://backend.test/ws");
        s.packageVersion = QStringLiteral("1.4.2");
        s.buildNumber = QStringLiteral("15");
        return s;
    }

    ThemeModeNotifier theme;
    QList<bool> syncCalls;
    int wipeCalls = 0;
    bool wipeFails = false;
    int updateChecks = 0;
};

// The button of a window or dialog with the given label (its object name).
template <typename Button = QAbstractButton>
Button *buttonNamed(QWidget *root, const QString &label)
{
    return root->findChild<Button *>(label);
}

// The topmost open modal overlay over a window, or null.
inline ModalOverlay *openOverlay(QWidget *window)
{
    const auto open = ModalOverlay::openOverlays(window);
    return open.isEmpty() ? nullptr : open.last();
}

inline QString settingOf(InMemorySettingsStore &settings, const char *key)
{
    return settings.value(QString::fromLatin1(key));
}

} // namespace tandril::testing
