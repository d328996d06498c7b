/*
 * Holds the team state the screens watch and changes it only through setState, which emits
 * stateChanged. The constructor reads the stored name cache and starts _init, which restores the
 * active group and loads the teams. Create and join go through addTeam, and leave and delete
 * through removeTeam; each wraps one backend call in the same loading, reload and failure
 * handling. Every coroutine copies the shared alive flag before its first await and checks it
 * after resuming, so work that resumes after destruction stops without touching the object.
 */
#include "application/team_service.h"

#include "application/clipboard_service.h"
#include "application/failure_text.h"
#include "application/sync_service.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/settings/settings_store.h"

namespace tandril {

namespace {

const QString nameCacheKey = QStringLiteral("team_name_cache");
const QString activeGroupIdKey = QStringLiteral("active_group_id");
const QString personal = QStringLiteral("Personal");

} // namespace

TeamNotifier::TeamNotifier(
    TeamApiService &api, SettingsStore &settings, ClipboardAccess clipboard, SyncAccess sync, QObject *parent)
    : QObject(parent), m_api(api), m_settings(settings), m_clipboard(std::move(clipboard)), m_sync(std::move(sync)),
      m_alive(std::make_shared<bool>(true))
{
    // The cache is read first so that the first load merges into the stored names instead of
    // replacing them.
    m_state.knownNames = _readNameCache();
    auto starting = _init(); // nothing waits for it
    Q_UNUSED(starting);
}

TeamNotifier::~TeamNotifier()
{
    *m_alive = false;
}

void TeamNotifier::setState(TeamState next)
{
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

TeamNames TeamNotifier::_readNameCache()
{
    try {
        const QString stored = m_settings.value(nameCacheKey);
        // An empty setting gives an empty cache. So does a failed read, or text that is not a JSON
        // object, so a broken cache never stops construction.
        if (stored.isEmpty())
            return {};
        return TeamNames::fromJson(stored.toUtf8());
    } catch (...) {
        return {};
    }
}

TeamNames TeamNotifier::_mergeNameCache(const QList<TeamModel> &teams)
{
    TeamNames names = m_state.knownNames;
    for (const TeamModel &team : teams) {
        // Teams with an empty id or name are skipped, so a blank never overwrites a known name.
        // Known {t1: "Old"} with teams [t1 "New", t2 ""] gives {t1: "New"} only.
        if (!team.id.isEmpty() && !team.name.isEmpty())
            names.set(team.id, team.name);
    }
    try {
        m_settings.set(nameCacheKey, QString::fromUtf8(names.toJson()));
    } catch (...) {
        // The stored cache stays as it was; the names still hold for this run.
    }
    // The merged names are returned, not stored; loadTeams puts them into the state together with
    // the team list.
    return names;
}

QCoro::Task<> TeamNotifier::_init()
{
    const auto alive = m_alive;
    QString activeId;
    try {
        activeId = m_settings.value(activeGroupIdKey);
    } catch (...) {
        // If the active id cannot be read, nothing is restored and no teams are loaded here.
        co_return;
    }
    // Until the teams load, a non-empty id serves as its own label; an empty id stands for
    // Personal.
    setState(
        m_state.copyWith({.activeGroupId = activeId, .activeGroupName = activeId.isEmpty() ? personal : activeId}));
    co_await loadTeams();
    // alive is checked first because m_disposed lives in the object it guards. If no loaded team
    // has the active id, the id stays as the label.
    if (!*alive || m_disposed || m_state.activeGroupId.isEmpty())
        co_return;
    for (const TeamModel &team : std::as_const(m_state.teams)) {
        if (team.id == m_state.activeGroupId) {
            setState(m_state.copyWith({.activeGroupName = team.name}));
            break;
        }
    }
}

QCoro::Task<> TeamNotifier::loadTeams()
{
    if (m_disposed)
        co_return;
    const auto alive = m_alive;
    setState(m_state.copyWith({.clearError = true, .isLoading = true}));
    std::optional<QList<TeamModel>> teams;
    try {
        teams = co_await m_api.getMyTeams();
    } catch (...) {
    }
    if (!*alive || m_disposed)
        co_return;
    if (teams) {
        TeamNames names = _mergeNameCache(*teams);
        setState(m_state.copyWith({.isLoading = false,
                                   .knownNames = std::move(names),
                                   .loadedOnce = true,
                                   .teams = std::move(*teams),
                                   .answeredLoads = m_state.answeredLoads + 1}));
    } else {
        // On failure, loadedOnce, answeredLoads and knownNames keep their values, and the error
        // stays cleared.
        setState(m_state.copyWith({.isLoading = false, .teams = QList<TeamModel>()}));
    }
}

void TeamNotifier::fail(std::exception_ptr failure)
{
    setState(m_state.copyWith({.error = failureText(failure), .isLoading = false}));
}

QCoro::Task<> TeamNotifier::_enableTeamByDefault(QString id)
{
    ClipboardNotifier &clipboard = m_clipboard();
    GroupIdSet selection = clipboard.state().selectedGroupIds;
    selection.insert(id);
    co_await clipboard.setSelectedGroups(std::move(selection));
    // The team is added to the saved selection before sync is switched on.
    co_await m_sync().setEnabled(true);
}

QCoro::Task<> TeamNotifier::addTeam(std::function<QCoro::Task<TeamModel>()> backendCall)
{
    const auto alive = m_alive;
    setState(m_state.copyWith({.clearError = true, .isLoading = true}));
    try {
        const TeamModel team = co_await backendCall();
        if (!*alive)
            co_return;
        co_await loadTeams();
        if (!*alive)
            co_return;
        co_await _enableTeamByDefault(team.id);
    } catch (...) {
        if (*alive)
            fail(std::current_exception());
        // The failure is stored only while the object lives, and it is rethrown either way.
        throw;
    }
}

QCoro::Task<> TeamNotifier::createTeam(QString name, std::optional<QString> description)
{
    // The call is kept in a local: temporaries inside an awaited expression are not safe with this compiler.
    std::function<QCoro::Task<TeamModel>()> call = [this, name, description] {
        return m_api.createTeam(name, description);
    };
    co_await addTeam(std::move(call));
}

QCoro::Task<> TeamNotifier::joinTeam(QString code)
{
    std::function<QCoro::Task<TeamModel>()> call = [this, code] { return m_api.joinTeam(code); };
    co_await addTeam(std::move(call));
}

QCoro::Task<> TeamNotifier::removeTeam(QString id, std::function<QCoro::Task<>()> backendCall)
{
    const auto alive = m_alive;
    setState(m_state.copyWith({.clearError = true, .isLoading = true}));
    try {
        co_await backendCall();
        if (!*alive)
            co_return;
        // When the removed team was the active one, Personal becomes active after the reload.
        const bool wasActive = m_state.activeGroupId == id;
        co_await loadTeams();
        if (!*alive)
            co_return;
        if (wasActive)
            setActiveGroup();
    } catch (...) {
        if (*alive)
            fail(std::current_exception());
        throw;
    }
}

QCoro::Task<> TeamNotifier::leaveTeam(QString id)
{
    std::function<QCoro::Task<>()> call = [this, id] { return m_api.leaveTeam(id); };
    co_await removeTeam(id, std::move(call));
}

QCoro::Task<> TeamNotifier::deleteTeam(QString id)
{
    std::function<QCoro::Task<>()> call = [this, id] { return m_api.deleteTeam(id); };
    co_await removeTeam(id, std::move(call));
}

void TeamNotifier::setActiveGroup()
{
    try {
        // An empty stored id is what _init reads back as Personal.
        m_settings.set(activeGroupIdKey, QString());
    } catch (...) {
        // Personal is active for this run all the same.
    }
    setState(m_state.copyWith({.activeGroupId = QString(), .activeGroupName = personal}));
}

} // namespace tandril
