#pragma once

#include "infrastructure/api/team_models.h"
#include "presentation/theme/icons.h"

#include <QFrame>

#include <functional>

class QAbstractButton;

namespace tandril {

class IconButton;
class TextLine;
class ToggleSwitch;

// The secondary colour of the Sync tab's texts and icons: on-surface at 55 % opacity.
QColor teamScreenMuted();

// A card of the Sync tab: glass with a thin border while off; a 2-pixel accent border over a tint while on.
class SyncCardFrame : public QFrame
{
    Q_OBJECT
public:
    explicit SyncCardFrame(bool active, QWidget *parent = nullptr);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
};

// The master switch for sync as a whole.
class MasterSyncCard : public SyncCardFrame
{
    Q_OBJECT
public:
    MasterSyncCard(bool on, const QString &subtitle, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    ToggleSwitch *toggle() const { return m_switch; }
    QString subtitle() const;

private:
    ToggleSwitch *m_switch;
    TextLine *m_subtitle;
};

// A group that has no switch of its own; used for Personal.
class GroupCard : public SyncCardFrame
{
    Q_OBJECT
public:
    GroupCard(const QString &title, const QString &subtitle, Icon icon, QWidget *parent = nullptr);
};

// The user's role in a team or a member's role, as a rounded label.
class RoleBadge : public QWidget
{
    Q_OBJECT
public:
    explicit RoleBadge(const QString &role, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QColor textColor() const { return m_text; }
    QColor backgroundColor() const { return m_background; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_text;
    QColor m_background;
};

// A team's invite code with a button that copies it.
class InviteCodeRow : public QWidget
{
    Q_OBJECT
public:
    explicit InviteCodeRow(const QString &inviteCode, QWidget *parent = nullptr);

    QString inviteCode() const { return m_code; }
    QAbstractButton *copyButton() const;

private:
    QString m_code;
    IconButton *m_copy;
};

// One team: its name, description, the user's role, its switch, the member count and, for its owner, the invite
// code. "Options" or a right click anywhere on the card asks for its menu at a screen position.
class TeamCard : public SyncCardFrame
{
    Q_OBJECT
public:
    TeamCard(const TeamModel &team,
             bool on,
             std::function<void(bool)> onChanged,
             std::function<void(QPoint)> onOptions,
             QWidget *parent = nullptr);

    const TeamModel &team() const { return m_team; }
    ToggleSwitch *toggle() const { return m_switch; }
    IconButton *optionsButton() const { return m_options; }
    RoleBadge *roleBadge() const;
    InviteCodeRow *inviteRow() const;
    TextLine *nameLine() const { return m_name; }
    QString memberCountText() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TeamModel m_team;
    ToggleSwitch *m_switch;
    IconButton *m_options;
    TextLine *m_name;
    TextLine *m_members;
    std::function<void(QPoint)> m_onOptions;
};

} // namespace tandril
