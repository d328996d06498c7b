/*
 * Builds the cards of the Sync tab and the small widgets inside them. SyncCardFrame paints the
 * rounded card body, and MasterSyncCard, GroupCard and TeamCard lay out their rows on top of it. A
 * card's active flag is set only in its constructor, so showing a changed state needs a new card.
 * Colours are passed as functions such as onSurface and teamScreenMuted, not as fixed QColors.
 * Switch flips and menu requests leave the cards only through the std::function callbacks given to
 * their constructors; the cards keep no sync state of their own.
 */
#include "presentation/screens/team_cards.h"

#include "application/team_screen_view.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_line.h"
#include "presentation/widgets/toggle_switch.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

// ARGB fills behind an active card, one for the light palette and one for the dark;
// SyncCardFrame::paintEvent picks between them by Palette::isDark.
constexpr quint32 activeTintLight = 0xFFFFF1EDu;
constexpr quint32 activeTintDark = 0x24EE7A5Cu;

// Written as a function so it can be passed where a TextLine::ColorFn is expected; it reads the
// current theme on every call.
QColor onSurface()
{
    return AppTheme::current().onSurface;
}

// The same function form for the fixed accent colour, so a constructor can choose a ColorFn with a
// ternary, as in on ? coral : teamScreenMuted.
QColor coral()
{
    return accent::coral;
}

// An icon in a colour asked of the theme at each paint.
class Glyph : public QWidget
{
public:
    // The widget is a square of size pixels, and paintEvent scales the icon to the whole rect.
    Glyph(Icon icon, int size, TextLine::ColorFn color, QWidget *parent) : QWidget(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintIcon(painter, m_icon, QRectF(rect()), m_color());
    }

private:
    Icon m_icon;
    TextLine::ColorFn m_color;
};

// Listens to clicked rather than toggled, so only user activation reaches onChanged; the
// setChecked(on) call does not emit clicked. The lambda owns onChanged and skips it when it is
// empty, and the connection ends when parent is destroyed.
ToggleSwitch *accentSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent)
{
    auto *toggle = new ToggleSwitch(parent);
    toggle->setOnColor(accent::coral);
    toggle->setChecked(on);
    QObject::connect(toggle, &QAbstractButton::clicked, parent, [onChanged = std::move(onChanged)](bool checked) {
        if (onChanged)
            onChanged(checked);
    });
    return toggle;
}

// Installs the vertical layout on the card with TeamCard's margins; the right margin is 4 px
// narrower than the left.
QVBoxLayout *cardColumn(QWidget *card)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(6);
    return column;
}

} // namespace

QColor teamScreenMuted()
{
    return withOpacity(AppTheme::current().onSurface, 0.55);
}

SyncCardFrame::SyncCardFrame(bool active, QWidget *parent) : QFrame(parent), m_active(active)
{
    // Disables the style-sheet background, so the card body comes only from the paintEvent below.
    setAttribute(Qt::WA_StyledBackground, false);
}

void SyncCardFrame::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the rect is inset by half the pen width to keep it
    // inside the widget: 1 px for the 2 px active border and 0.5 px for the 1 px hairline. Both
    // shapes use a 16 px corner radius.
    if (m_active) {
        painter.setPen(QPen(accent::coral, 2.0));
        painter.setBrush(QColor::fromRgba(p.isDark ? activeTintDark : activeTintLight));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    } else {
        painter.setPen(QPen(p.hairline, 1.0));
        painter.setBrush(p.glassFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
}

// The frame, the glyph's icon and the glyph's colour all follow on: the sync icon in coral when
// on, the disabled icon in the muted colour when off. The subtitle line is kept so that subtitle()
// can read it back.
MasterSyncCard::MasterSyncCard(bool on, const QString &subtitle, std::function<void(bool)> onChanged, QWidget *parent)
    : SyncCardFrame(on, parent)
{
    // TeamScreen::masterCard looks the card up by this object name.
    setObjectName(QStringLiteral("MasterSyncCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(new Glyph(on ? Icon::sync : Icon::syncDisabled, 26, on ? coral : teamScreenMuted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(QStringLiteral("Sync"), appFont(16, QFont::Bold), onSurface, this));
    m_subtitle = new TextLine(subtitle, appFont(13), teamScreenMuted, this);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_switch = accentSwitch(on, std::move(onChanged), this);
    m_switch->setObjectName(QStringLiteral("masterSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Sync"));
    row->addWidget(m_switch);
}

QString MasterSyncCard::subtitle() const
{
    return m_subtitle->text();
}

// Always drawn inactive, with a fixed "Always on" label instead of a switch, so it takes no
// callback.
GroupCard::GroupCard(const QString &title, const QString &subtitle, Icon icon, QWidget *parent)
    : SyncCardFrame(false, parent)
{
    setObjectName(QStringLiteral("GroupCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new Glyph(icon, 24, teamScreenMuted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(title, appFont(14, QFont::Bold), onSurface, this));
    texts->addWidget(new TextLine(subtitle, appFont(12), teamScreenMuted, this));
    row->addLayout(texts, 1);
    row->addWidget(new TextLine(QStringLiteral("Always on"), appFont(12), teamScreenMuted, this));
}

// The label and both ARGB colours come from roleBadgeStyle for the role string. The font is set
// before setFixedSize because sizeHint measures with it.
RoleBadge::RoleBadge(const QString &role, QWidget *parent) : QWidget(parent)
{
    const RoleBadgeStyle style = roleBadgeStyle(role);
    m_label = style.label;
    m_text = QColor::fromRgba(style.textArgb);
    m_background = QColor::fromRgba(style.backgroundArgb);
    setObjectName(QStringLiteral("RoleBadge"));
    setFont(appFont(11, QFont::DemiBold));
    setFixedSize(sizeHint());
}

QSize RoleBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The label's width plus 8 px on each side, and the line height plus 3 px above and below. For
    // example, a 40 px label with a 14 px line height gives 56 × 20.
    return {metrics.horizontalAdvance(m_label) + 16, metrics.height() + 6};
}

void RoleBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(m_text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

// The code is kept in m_code so that the copy button puts exactly that text on the clipboard.
InviteCodeRow::InviteCodeRow(const QString &inviteCode, QWidget *parent) : QWidget(parent), m_code(inviteCode)
{
    setObjectName(QStringLiteral("InviteCodeRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Glyph(Icon::key, 16, teamScreenMuted, this));
    row->addWidget(new TextLine(QStringLiteral("Invite: "), appFont(13), teamScreenMuted, this));
    // The system fixed-width font at 13 px, bold, with 1.5 px of extra letter spacing, so each
    // character of a code stands apart.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    auto *code = new TextLine(inviteCode, mono, onSurface, this);
    code->setObjectName(QStringLiteral("inviteCode"));
    row->addWidget(code);
    m_copy = new IconButton(Icon::copy, QStringLiteral("Copy invite code"), this);
    m_copy->setFixedSize(30, 30);
    row->addWidget(m_copy);
    row->addStretch(1);
    // Copies to the application clipboard, then confirms with a one-second snack bar raised from
    // this row.
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_code);
        SnackBar::show(this, QStringLiteral("Invite code copied"), std::chrono::seconds(1));
    });
}

QAbstractButton *InviteCodeRow::copyButton() const
{
    return m_copy;
}

// Builds up to three rows. The first holds the glyph, the name, the optional description, the role
// badge, the switch and Options. The second shows the member count, indented 36 px. The third,
// when showsInviteRow allows it, holds the invite code at the same indent. onOptions is shared by
// the Options button and right clicks.
TeamCard::TeamCard(const TeamModel &team,
                   bool on,
                   std::function<void(bool)> onChanged,
                   std::function<void(QPoint)> onOptions,
                   QWidget *parent)
    : SyncCardFrame(on, parent), m_team(team), m_onOptions(std::move(onOptions))
{
    // The team id is in the name so that TeamScreen::teamCard can pick this card out; findChild
    // returns the first child that matches.
    setObjectName(QStringLiteral("TeamCard:") + team.id);
    auto *column = cardColumn(this);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(new Glyph(Icon::group, 24, on ? coral : teamScreenMuted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The name is coral while the team is on and on-surface otherwise.
    m_name = new TextLine(team.name, appFont(14, QFont::DemiBold), on ? coral : onSurface, this);
    m_name->setObjectName(QStringLiteral("teamName"));
    texts->addWidget(m_name);
    // The description line is added only when it is set and not empty, so an empty string adds no
    // blank row.
    if (team.description && !team.description->isEmpty()) {
        auto *description = new TextLine(*team.description, appFont(12), teamScreenMuted, this);
        description->setObjectName(QStringLiteral("teamDescription"));
        texts->addWidget(description);
    }
    first->addLayout(texts, 1);
    first->addWidget(new RoleBadge(team.role, this));
    m_switch = accentSwitch(on, std::move(onChanged), this);
    m_switch->setObjectName(QStringLiteral("teamSwitch"));
    m_switch->setAccessibleName(team.name);
    first->addWidget(m_switch);
    m_options = new IconButton(Icon::more, QStringLiteral("Options"), this);
    m_options->setObjectName(QStringLiteral("Options"));
    first->addWidget(m_options);
    column->addLayout(first);
    // Passes the Options button's top-left corner in screen coordinates, so the menu opens at the
    // button.
    connect(m_options, &QAbstractButton::clicked, this, [this] {
        if (m_onOptions)
            m_onOptions(m_options->mapToGlobal(QPoint(0, 0)));
    });

    auto *second = new QHBoxLayout;
    second->setContentsMargins(36, 0, 0, 0);
    second->setSpacing(6);
    second->addWidget(new Glyph(Icon::group, 16, teamScreenMuted, this));
    m_members = new TextLine(tandril::memberCountText(team.memberCount), appFont(12), teamScreenMuted, this);
    second->addWidget(m_members);
    second->addStretch(1);
    column->addLayout(second);

    // The row dereferences team.inviteCode, so showsInviteRow returning true must mean the code is
    // present.
    if (showsInviteRow(team)) {
        auto *third = new QHBoxLayout;
        third->setContentsMargins(36, 0, 0, 0);
        third->addWidget(new InviteCodeRow(*team.inviteCode, this));
        column->addLayout(third);
    }
}

// Searches all descendants and returns the first RoleBadge; this constructor creates only one.
RoleBadge *TeamCard::roleBadge() const
{
    return findChild<RoleBadge *>();
}

InviteCodeRow *TeamCard::inviteRow() const
{
    // Null when the constructor built no invite row.
    return findChild<InviteCodeRow *>();
}

QString TeamCard::memberCountText() const
{
    return m_members->text();
}

// A right click on the card, or on a child that passes the event up, asks for the menu at the
// pointer's screen position. Accepting the event keeps it from reaching the parent.
void TeamCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_onOptions)
        m_onOptions(event->globalPos());
    event->accept();
}

} // namespace tandril
