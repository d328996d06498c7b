/*
 * Builds the "Clear history" dialog and the "Show groups" bottom sheet. In ClearHistoryDialog,
 * each check tile adds its scope id to m_scopes or removes it, and the "Clear selected" button is
 * enabled only while that set is non-empty. The empty id stands for Personal and is in the set
 * from the start. showGroupSheet gives all its tiles one shared working set and passes a copy of
 * the whole set to onChange after every toggle.
 */
#include "presentation/screens/history_dialogs.h"

#include "presentation/widgets/bottom_sheet.h"
#include "presentation/widgets/check_tile.h"
#include "presentation/widgets/list_tile.h"

#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

// A 9 px tall gap with a 1 px line across its middle row (y = 4), leaving 4 px above and 4 px
// below.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 4, width(), 1), AppTheme::current().divider);
    }
};

} // namespace

// Scopes are listed as Personal (empty id), then current teams, then former teams. A former team
// falls back to a bare "Former team" label when TeamState has no name for it.
ClearHistoryDialog::ClearHistoryDialog(QWidget *context, const TeamState &teams, const GroupIdSet &formerTeamIds)
    : AppDialog(context, QStringLiteral("Clear history"))
{
    content()->setSpacing(0);
    addText(QStringLiteral("Choose what to clear:"));
    addScope(QString(), QStringLiteral("Personal"), QStringLiteral("On all your devices"));
    for (const TeamModel &team : teams.teams)
        addScope(team.id, team.name, QStringLiteral("⚠ Removes for ALL members"));
    for (const QString &id : formerTeamIds.toList()) {
        const std::optional<QString> name = teams.nameFor(id);
        addScope(id,
                 name ? QStringLiteral("Former team: ") + *name : QStringLiteral("Former team"),
                 QStringLiteral("On your devices"));
    }
    content()->addWidget(new Divider(panel()));
    auto *pinned = new CheckTile(QStringLiteral("Also clear pinned & favorites"), QString(), panel());
    connect(pinned, &QAbstractButton::toggled, this, [this](bool on) { m_includePinned = on; });
    content()->addWidget(pinned);

    // Cancel closes the dialog as rejected without reading any choices.
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    // m_clear is assigned only after every scope tile is connected. This is safe because the tiles
    // emit toggled only once the user clicks them.
    m_clear = addAction(QStringLiteral("Clear selected"), ButtonKind::danger, [this] {
        if (!m_scopes.isEmpty())
            done(accepted);
    });
}

// Each tile's checked state starts from m_scopes, and setChecked runs before the connect, so the
// initial state emits no toggled while m_clear may still be null.
void ClearHistoryDialog::addScope(const QString &scope, const QString &title, const QString &subtitle)
{
    auto *tile = new CheckTile(title, subtitle, panel());
    tile->setChecked(m_scopes.contains(scope));
    connect(tile, &QAbstractButton::toggled, this, [this, scope](bool on) {
        if (on)
            m_scopes.insert(scope);
        else
            m_scopes.remove(scope);
        m_clear->setEnabled(!m_scopes.isEmpty());
    });
    content()->addWidget(tile);
}

// Example: a host of 400×700 gives w = min(380, 352) = 352 and x = 24. The height is capped at 652
// and centred vertically.
QRect ClearHistoryDialog::panelGeometry() const
{
    const int w = qMin(panelWidth, width() - 48);
    int h = panel()->layout()->hasHeightForWidth() ? panel()->layout()->totalHeightForWidth(w)
                                                   : panel()->layout()->sizeHint().height();
    h = qMin(h, height() - 48);
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

// The sheet is opened before it is returned. Its tiles' connections use the sheet as context, so
// they go away with the sheet.
BottomSheet *
showGroupSheet(QWidget *context, const TeamState &teams, GroupIdSet selected, std::function<void(GroupIdSet)> onChange)
{
    auto *sheet = new BottomSheet(context, QStringLiteral("Show groups"));
    auto *personal =
        new ListTile(Icon::account, QStringLiteral("Personal"), QStringLiteral("Always shown"), sheet->panel());
    // The Personal row cannot be toggled; its id is never inserted into or removed from the
    // working set here.
    personal->setInteractive(false);
    sheet->content()->setSpacing(0);
    sheet->content()->addWidget(personal);
    // Every tile's lambda holds the same shared set, so each change sees the toggles made on the
    // other tiles.
    auto working = std::make_shared<GroupIdSet>(std::move(selected));
    for (const TeamModel &team : teams.teams) {
        auto *tile = new CheckTile(team.name, QString(), sheet->panel());
        tile->setChecked(working->contains(team.id));
        QObject::connect(tile, &QAbstractButton::toggled, sheet, [working, onChange, id = team.id](bool on) {
            if (on)
                working->insert(id);
            else
                working->remove(id);
            if (onChange)
                onChange(*working);
        });
        sheet->content()->addWidget(tile);
    }
    sheet->open();
    return sheet;
}

} // namespace tandril
