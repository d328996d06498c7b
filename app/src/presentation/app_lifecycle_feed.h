/*
 * Translates Qt application states one for one into the lifecycle's states. Active becomes
 * resumed, inactive stays inactive, hidden stays hidden, and suspended becomes paused.
 */
#pragma once

#include "infrastructure/api/app_lifecycle.h"

#include <QGuiApplication>

namespace tandril {

// Forwards the GUI application's state changes to the session keeper's lifecycle: becoming active counts as
// resumed.
inline void feedAppLifecycle(QGuiApplication &application, AppLifecycle &lifecycle)
{
    // The lifecycle is the connection's context, so forwarding stops when it is destroyed and the
    // captured reference is never used after that.
    QObject::connect(
        &application, &QGuiApplication::applicationStateChanged, &lifecycle, [&lifecycle](Qt::ApplicationState state) {
            switch (state) {
            case Qt::ApplicationActive:
                lifecycle.report(AppLifecycle::State::resumed);
                break;
            case Qt::ApplicationInactive:
                lifecycle.report(AppLifecycle::State::inactive);
                break;
            case Qt::ApplicationHidden:
                lifecycle.report(AppLifecycle::State::hidden);
                break;
            case Qt::ApplicationSuspended:
                lifecycle.report(AppLifecycle::State::paused);
                break;
            }
        });
}

} // namespace tandril
