#pragma once

#include "presentation/app/app_services.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tandril {

class ListTile;

// The account tab: who is signed in, this device, the version, and the account actions — change the password,
// sign out other devices, delete the account, sign out.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    SettingsScreen(AppServices services, std::function<void()> onSignedOut, QWidget *parent = nullptr);

    QCoro::Task<> changePassword();
    QCoro::Task<> signOutOtherDevices();
    QCoro::Task<> confirmSignOut();
    QCoro::Task<> deleteAccount();

    ListTile *row(const QString &name) const;

private:
    void loadAccountInformation();
    std::optional<QString> readSetting(const char *key) const;
    QWidget *buildList();

    AppServices m_services;
    std::function<void()> m_onSignedOut;
    std::optional<QString> m_email;
    std::optional<QString> m_deviceId;
    QString m_version;
};

// Signs out locally and at the backend: sync off, the core's connection keys and the account keys cleared
// (the device identifier stays), then onSignedOut. Never fails.
QCoro::Task<> signOutOfAccount(AppServices services, std::function<void()> onSignedOut);

} // namespace tandril
