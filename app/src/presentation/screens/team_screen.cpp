/*
 * Runs the Sync tab: an app bar with refresh, Create and Join buttons, and a content area that
 * shows loading, an error or the card list. Signals from the teams, clipboard-history and sync
 * notifiers call rebuild. rebuild folds the three states into a TeamScreenView and replaces the
 * content only when that view differs from the last one. Switches and menu entries call the
 * services, and their effects come back through the notifiers and the next rebuild, not through
 * the widgets. The awaiting actions hold a QPointer to the screen because it can be destroyed
 * during a dialog or a request; they report their outcome in a snack bar.
 */
#include "presentation/screens/team_screen.h"

#include "application/clipboard_service.h"
#include "application/failure_text.h"
#include "application/selection_pruner.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/api/team_errors.h"
#include "presentation/screens/team_cards.h"
#include "presentation/screens/team_dialogs.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/buttons.h"
#include "presentation/widgets/context_menu.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/progress_indicator.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tandril {

namespace {

// Shown under the master card only while sync is off.
const QString hint = QStringLiteral("Turn on Sync to choose what syncs. Turning a team on below also turns Sync on.");
// Shown only when the view has no teams.
const QString noTeams = QStringLiteral("No teams yet. Create or join one above.");

QColor errorColor()
{
    return AppTheme::current().error;
}

// A 1 px rule in the theme's divider colour, between the buttons and the content.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::current().divider);
    }
};

// The icon is tinted with a colour fixed when the button is made, unlike the cards' colours, which
// are read when they paint.
QPushButton *iconButton(const QString &label, ButtonKind kind, Icon icon, const QColor &color, QWidget *parent)
{
    QPushButton *button = makeButton(label, kind, parent);
    button->setIcon(makeIcon(icon, color, 18));
    button->setIconSize(QSize(18, 18));
    return button;
}

// A findChild by object name that returns null when root is null or no descendant has that name.
template <typename T>
T *childNamed(QWidget *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

} // namespace

// m_contentHost is created without a parent; outer->addLayout later takes it.
TeamScreen::TeamScreen(TeamScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(services), m_contentHost(new QVBoxLayout)
{
    setObjectName(QStringLiteral("TeamScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Sync"), this);
    auto *refresh = new IconButton(Icon::refresh, QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("Refresh"));
    bar->addAction(refresh);
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    outer->addWidget(bar);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 4, 16, 12);
    buttons->setSpacing(12);
    auto *create = iconButton(QStringLiteral("Create Team"), ButtonKind::accent, Icon::add, Qt::white, this);
    auto *join = iconButton(
        QStringLiteral("Join Team"), ButtonKind::outlined, Icon::groupAdd, AppTheme::current().primary, this);
    buttons->addWidget(create, 1);
    buttons->addWidget(join, 1);
    connect(create, &QPushButton::clicked, this, [this] { createTeam(); });
    connect(join, &QPushButton::clicked, this, [this] { joinTeam(); });
    outer->addLayout(buttons);
    outer->addWidget(new Divider(this));
    outer->addLayout(m_contentHost, 1);

    // Stale selections are dropped only while this tab is shown.
    new SelectionPruner(*m_services.teams, *m_services.history, this);
    // Any state change in teams, history or sync calls rebuild. The direct call below fills the
    // content area before the first signal arrives.
    connect(m_services.teams, &TeamNotifier::stateChanged, this, &TeamScreen::rebuild);
    connect(m_services.history, &ClipboardNotifier::stateChanged, this, &TeamScreen::rebuild);
    connect(m_services.sync, &SyncNotifier::stateChanged, this, &TeamScreen::rebuild);
    rebuild();

    // Once shown: read the engine's status and reload the teams.
    QTimer::singleShot(0, this, [this] {
        auto reading = m_services.sync->refresh();
        Q_UNUSED(reading);
        load();
    });
}

TeamScreen::~TeamScreen() = default;

// The resulting state reaches this screen through stateChanged and rebuild, not through this task.
QCoro::Task<> TeamScreen::load()
{
    co_await m_services.teams->loadTeams(); // never raises
}

void TeamScreen::rebuild()
{
    // When the new view equals the last one, the widgets and the scroll position stay as they are.
    // m_built forces the first build even if the views compare equal.
    TeamScreenView next =
        TeamScreenView::from(m_services.teams->state(), m_services.history->state(), m_services.sync->state());
    if (m_built && next == m_view)
        return;
    m_view = std::move(next);
    // Loading takes precedence over an error, and an error over the list.
    const Content content = m_view.isLoading ? Content::loading : m_view.error ? Content::error : Content::list;
    // The offset is saved only when the list is the content being replaced. For example, a list
    // scrolled to 240 comes back at 240 after a rebuild of the list, while a list shown after
    // loading starts at 0.
    const int scrolled = (m_content == Content::list && m_scroll) ? m_scroll->verticalScrollBar()->value() : 0;

    QWidget *replacement = content == Content::loading ? buildLoading()
                           : content == Content::error ? buildError(*m_view.error)
                                                       : buildList();
    if (m_current) {
        // Later: this may run inside a signal of a widget it replaces (a switch that was just flipped).
        m_current->hide();
        m_current->deleteLater();
    }
    m_contentHost->addWidget(replacement, 1);
    m_current = replacement;
    m_content = content;
    m_built = true;
    // The offset is restored on the next event-loop turn, after the new content is laid out and
    // has its scroll range. The QPointer skips the restore if that scroll area has been deleted by
    // then.
    if (content == Content::list && scrolled > 0) {
        QPointer<QScrollArea> scroll = m_scroll;
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

QWidget *TeamScreen::buildLoading()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("teamsLoading"));
    auto *centre = new QVBoxLayout(page);
    centre->addStretch(1);
    centre->addWidget(new ProgressIndicator(page), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return page;
}

QWidget *TeamScreen::buildError(const QString &error)
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("teamsError"));
    auto *centre = new QVBoxLayout(page);
    centre->setContentsMargins(32, 24, 32, 24);
    centre->setSpacing(8);
    centre->addStretch(1);
    auto *text = new TextLine(error, appFont(14), errorColor, page);
    text->setObjectName(QStringLiteral("errorText"));
    text->setWrapping(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    centre->addWidget(text);
    QPushButton *retry = makeButton(QStringLiteral("Retry"), ButtonKind::text, page);
    centre->addWidget(retry, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    return page;
}

// The content widget is created without a parent and taken by setWidget. The order is fixed:
// master card, the hint while sync is off, the Personal card, one TeamCard per team, then the
// empty text when there are none. m_scroll is updated so that the next rebuild can read the
// offset.
QWidget *TeamScreen::buildList()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teamsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    column->addWidget(new MasterSyncCard(
        m_view.syncOn, m_view.masterSubtitle(), [this](bool on) { setSyncOn(on); }, content));
    if (!m_view.syncOn) {
        auto *line = new TextLine(hint, appFont(12), teamScreenMuted, content);
        line->setObjectName(QStringLiteral("syncHint"));
        line->setContentsMargins(6, 0, 6, 0);
        line->setWrapping(true);
        column->addWidget(line);
    }
    column->addWidget(new GroupCard(
        QStringLiteral("Personal"), QStringLiteral("Your private clipboard — always synced"), Icon::person, content));
    for (const TeamModel &team : std::as_const(m_view.teams)) {
        // Each callback captures its own copy of the team, so it acts on the team as it was when
        // the list was built.
        column->addWidget(new TeamCard(
            team,
            m_view.isOn(team),
            [this, team](bool on) { setTeamOn(team, on); },
            [this, team](QPoint at) { showTeamContextMenu(team, at); },
            content));
    }
    if (m_view.teams.isEmpty()) {
        auto *empty = new TextLine(noTeams, appFont(13), teamScreenMuted, content);
        empty->setObjectName(QStringLiteral("noTeams"));
        empty->setAlignment(Qt::AlignCenter);
        column->addSpacing(16);
        column->addWidget(empty);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    m_scroll = scroll;
    return scroll;
}

void TeamScreen::setSyncOn(bool on)
{
    auto switching = m_services.sync->setEnabled(on);
    Q_UNUSED(switching);
    if (!on) {
        // Sync off switches every team off; switching it back on switches none on.
        auto clearing = m_services.history->setSelectedGroups(GroupIdSet());
        Q_UNUSED(clearing);
    }
}

// toggleGroup flips the stored selection, so on is used only to decide whether sync must also be
// switched on.
void TeamScreen::setTeamOn(const TeamModel &team, bool on)
{
    auto toggling = m_services.history->toggleGroup(team.id);
    Q_UNUSED(toggling);
    const auto &status = m_services.sync->state().status;
    // An empty status, such as before the first read, counts as off, so turning a team on then
    // also enables sync.
    if (on && !(status && status->isEnabled)) {
        auto switching = m_services.sync->setEnabled(true);
        Q_UNUSED(switching);
        SnackBar::show(this, QStringLiteral("Sync turned on"), std::chrono::seconds(2));
    }
}

// The entries come from teamMenuEntries(team), and delete and leave share one handler. Each entry
// holds a QPointer, so choosing it after the screen is gone does nothing.
void TeamScreen::showTeamContextMenu(const TeamModel &team, QPoint globalPosition)
{
    auto *menu = new ContextMenu(this, globalPosition);
    QPointer<TeamScreen> self(this);
    for (const TeamMenuEntry entry : teamMenuEntries(team)) {
        menu->addEntry(teamMenuLabel(entry), isDestructive(entry), [self, team, entry] {
            if (!self)
                return;
            switch (entry) {
            case TeamMenuEntry::viewMembers:
                self->showMembers(team);
                break;
            case TeamMenuEntry::regenerateInvite:
                self->regenerateInvite(team);
                break;
            case TeamMenuEntry::deleteTeam:
            case TeamMenuEntry::leaveTeam:
                self->leaveOrDeleteTeam(team);
                break;
            }
        });
    }
    menu->open();
}

// Any exception from the fetch becomes the failure text shown in the dialog. The dialog is not
// opened if the screen was destroyed during the request.
QCoro::Task<> TeamScreen::showMembers(TeamModel team)
{
    QPointer<TeamScreen> self(this);
    QList<TeamMemberModel> members;
    std::optional<QString> failure;
    try {
        members = co_await m_services.teamApi->getTeamMembers(team.id);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self)
        showMembersDialog(this, team.name, members, failure);
}

// Asks for confirmation first. Once the new code arrives, the teams are reloaded so the cards show
// it, and the code goes into the snack bar. A failure in either step replaces the message.
QCoro::Task<> TeamScreen::regenerateInvite(TeamModel team)
{
    QPointer<TeamScreen> self(this);
    const bool yes = co_await confirmWith(this,
                                          QStringLiteral("Regenerate Invite Code"),
                                          QStringLiteral("The old invite code will be invalidated. Anyone with the "
                                                         "old code will not be able to join."),
                                          QStringLiteral("Regenerate"),
                                          ButtonKind::accent);
    if (!yes || !self)
        co_return;
    // The notifier outlives this screen, which may be gone when the new code arrives.
    TeamNotifier *teams = m_services.teams;
    QString message;
    try {
        const QString code = co_await m_services.teamApi->regenerateInvite(team.id);
        co_await teams->loadTeams();
        message = QStringLiteral("New invite code: ") + code;
    } catch (...) {
        message = QStringLiteral("Failed to regenerate invite: ") + failureText(std::current_exception());
    }
    if (self)
        SnackBar::show(this, message);
}

// teamRemovalTexts supplies the wording and whether the team is deleted or left; the confirming
// button is the danger kind. A failure message is failedPrefix followed by the failure text.
QCoro::Task<> TeamScreen::leaveOrDeleteTeam(TeamModel team)
{
    QPointer<TeamScreen> self(this);
    const TeamRemovalTexts texts = teamRemovalTexts(team);
    const bool yes = co_await confirmWith(this, texts.title, texts.question, texts.confirmLabel, ButtonKind::danger);
    if (!yes || !self)
        co_return;
    QString message = texts.succeeded;
    try {
        if (texts.deletes)
            co_await m_services.teams->deleteTeam(team.id);
        else
            co_await m_services.teams->leaveTeam(team.id);
    } catch (...) {
        message = texts.failedPrefix + failureText(std::current_exception());
    }
    if (self)
        SnackBar::show(this, message);
}

// Already being a member gets its own message; any other failure shows the failure text.
QCoro::Task<> TeamScreen::joinTeam()
{
    QPointer<TeamScreen> self(this);
    const std::optional<QString> code = co_await askForInviteCode(this);
    if (!code || !self)
        co_return;
    QString message = QStringLiteral("Joined team");
    try {
        co_await m_services.teams->joinTeam(*code);
    } catch (const TeamAlreadyMemberException &) {
        message = QStringLiteral("You are already a member of this team");
    } catch (...) {
        message = QStringLiteral("Failed to join team: ") + failureText(std::current_exception());
    }
    if (self)
        SnackBar::show(this, message);
}

// A cancelled dialog or a destroyed screen ends the task before any request is made.
QCoro::Task<> TeamScreen::createTeam()
{
    QPointer<TeamScreen> self(this);
    const std::optional<NewTeam> team = co_await askForNewTeam(this);
    if (!team || !self)
        co_return;
    QString message = QStringLiteral("Team created");
    try {
        co_await m_services.teams->createTeam(team->name, team->description);
    } catch (...) {
        message = QStringLiteral("Failed to create team: ") + failureText(std::current_exception());
    }
    if (self)
        SnackBar::show(this, message);
}

// These lookups search only m_current, so they see only what the current content shows. The text
// getters below return an empty string when their line is not shown.
MasterSyncCard *TeamScreen::masterCard() const
{
    return childNamed<MasterSyncCard>(m_current, QStringLiteral("MasterSyncCard"));
}

TeamCard *TeamScreen::teamCard(const QString &teamId) const
{
    return childNamed<TeamCard>(m_current, QStringLiteral("TeamCard:") + teamId);
}

QString TeamScreen::hintText() const
{
    auto *line = childNamed<TextLine>(m_current, QStringLiteral("syncHint"));
    return line ? line->text() : QString();
}

QString TeamScreen::emptyText() const
{
    auto *line = childNamed<TextLine>(m_current, QStringLiteral("noTeams"));
    return line ? line->text() : QString();
}

QString TeamScreen::errorText() const
{
    auto *line = childNamed<TextLine>(m_current, QStringLiteral("errorText"));
    return line ? line->text() : QString();
}

} // namespace tandril
