/*
 * Turns a Palette into everything the application's styling needs: a Qt style sheet made by
 * filling placeholders in one template, and a QPalette. apply() records the palette as the
 * process-wide current one and then, when a QApplication exists, installs font, palette and style
 * sheet. The current palette lives in one function-local static that apply() writes and current()
 * and colorFor() read, so painted widgets pick up a new theme the next time they paint.
 */
#include "presentation/theme/app_theme.h"

#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QApplication>
#include <QStyleFactory>

namespace tandril {

namespace {

// Initialised once, on first call, to the dark palette, so current() before any apply() returns
// dark colours.
Palette &currentPalette()
{
    static Palette palette = Palette::dark();
    return palette;
}

// Replaces each %name in the template by its colour.
QString fill(QString css, const Palette &p)
{
    // Order matters because replace() matches plain substrings: %primaryHover and %primarySoft
    // must come before %primary, %onSurface60 before %onSurface, and %dangerHover and %coralHover
    // before %danger and %coral. If %primary ran first, "%primaryHover" would become the primary
    // colour followed by the literal text "Hover".
    const std::pair<const char *, QColor> roles[] = {
        {"%primaryHover", p.primary.lighter(112)},
        {"%primarySoft", withOpacity(p.primary, 0.12)},
        {"%primary", p.primary},
        {"%onPrimary", p.onPrimary},
        {"%errorText", p.error},
        {"%surface", p.surface},
        {"%onSurface60", withOpacity(p.onSurface, 0.6)},
        {"%onSurface", p.onSurface},
        {"%muted", p.muted},
        {"%background", p.background},
        {"%glass", p.glassFill},
        {"%hairline", p.hairline},
        {"%divider", p.divider},
        {"%hover", withOpacity(p.onSurface, 0.06)},
        {"%pressed", withOpacity(p.onSurface, 0.10)},
        {"%disabledText", withOpacity(p.onSurface, 0.38)},
        {"%disabledFill", withOpacity(p.onSurface, 0.12)},
        {"%scrollHandle", withOpacity(p.muted, 0.45)},
        {"%dangerHover", accent::danger.lighter(110)},
        {"%danger", accent::danger},
        {"%coralHover", accent::coral.lighter(108)},
        {"%coral", accent::coral},
        {"%green", accent::infoGreen},
    };
    // Each name is replaced everywhere it occurs; a name absent from the template is a no-op.
    for (const auto &[name, color] : roles)
        css.replace(QString::fromLatin1(name), cssColor(color));
    return css;
}

// Selectors such as [role="muted"] and [kind="filled"] match dynamic properties set on the
// widgets; %family is filled separately in styleSheet() because it is a font name, not a colour.
const char *const styleTemplate = R"(
* { font-family: "%family"; }
QWidget { color: %onSurface; font-size: 14px; }
QWidget#pageBackground, QStackedWidget#routes, QWidget#signedOutPages { background: %background; }
QScrollArea, QScrollArea > QWidget > QWidget#scrollContent { background: transparent; border: none; }
QLabel { background: transparent; }
QLabel[role="muted"] { color: %muted; }
QLabel[role="headline"] { font-size: 30px; font-weight: 700; }
QLabel[role="title"] { font-size: 22px; font-weight: 600; }
QLabel[role="appBarTitle"] { font-size: 22px; font-weight: 600; }
QLabel[role="subtitle"] { font-size: 15px; color: %onSurface60; }
QLabel[role="error"] { color: %errorText; font-size: 13px; }
QLabel[role="info"] { color: %green; font-size: 13px; }
QLabel[role="dialogTitle"] { font-size: 18px; font-weight: 600; }
QLabel[role="dialogContent"] { color: %muted; font-size: 14px; }
QLabel[role="small"] { color: %muted; font-size: 12px; }
QLabel[role="tileTitle"] { font-size: 15px; }
QLabel[role="tileTitleDanger"] { font-size: 15px; color: %danger; }
QLabel[role="tileSubtitle"] { color: %muted; font-size: 13px; }
QLabel[role="snackText"] { font-size: 13px; }

QPushButton { border: none; border-radius: 18px; padding: 8px 18px; font-size: 14px; font-weight: 600;
              min-height: 20px; }
QPushButton:focus { outline: none; }
QPushButton[kind="text"] { background: transparent; color: %primary; padding: 6px 12px; border-radius: 10px; }
QPushButton[kind="text"]:hover { background: %primarySoft; }
QPushButton[kind="text"]:focus { background: %primarySoft; }
QPushButton[kind="text"]:disabled { color: %disabledText; }
QPushButton[kind="filled"] { background: %primary; color: %onPrimary; }
QPushButton[kind="filled"]:hover, QPushButton[kind="filled"]:focus { background: %primaryHover; }
QPushButton[kind="danger"] { background: %danger; color: white; }
QPushButton[kind="danger"]:hover, QPushButton[kind="danger"]:focus { background: %dangerHover; }
QPushButton[kind="accent"] { background: %coral; color: white; }
QPushButton[kind="accent"]:hover, QPushButton[kind="accent"]:focus { background: %coralHover; }
QPushButton[kind="outlined"] { background: transparent; color: %primary; border: 1px solid %hairline; padding: 7px 17px; }
QPushButton[kind="outlined"]:hover, QPushButton[kind="outlined"]:focus { background: %primarySoft; }
QPushButton[kind="filled"]:disabled, QPushButton[kind="danger"]:disabled, QPushButton[kind="accent"]:disabled {
    background: %disabledFill; color: %disabledText; }

QLineEdit { background: transparent; border: none; padding: 0; font-size: 15px; lineedit-password-character: 8226;
            selection-background-color: %primary; selection-color: %onPrimary; }
QLineEdit:disabled { color: %muted; }

QToolTip { background: %surface; color: %onSurface; border: 1px solid %hairline; border-radius: 6px;
           padding: 4px 8px; font-size: 12px; }
QMenu { background: %surface; color: %onSurface; border: 1px solid %hairline; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 6px 18px; border-radius: 6px; }
QMenu::item:selected { background: %primarySoft; }
QMenu::separator { height: 1px; background: %divider; margin: 4px 8px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %scrollHandle; border-radius: 3px; min-height: 32px; margin: 0 2px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollBar:horizontal { height: 0; }

QPlainTextEdit, QTextBrowser { background: transparent; border: none; }
)";

} // namespace

AppTheme AppTheme::light()
{
    return AppTheme(Palette::light());
}

AppTheme AppTheme::dark()
{
    return AppTheme(Palette::dark());
}

AppTheme AppTheme::forMode(ThemeMode mode)
{
    return mode == ThemeMode::light ? light() : dark();
}

QString AppTheme::styleSheet() const
{
    QString css = QString::fromLatin1(styleTemplate);
    css.replace(QStringLiteral("%family"), appFontFamily());
    return fill(css, m_palette);
}

QPalette AppTheme::qtPalette() const
{
    const Palette &p = m_palette;
    // Starts from a default QPalette, so unset roles keep their defaults. The calls without a
    // group set every colour group, which is why the three Disabled overrides must come after
    // them; set earlier, they would be overwritten.
    QPalette q;
    q.setColor(QPalette::Window, p.background);
    q.setColor(QPalette::WindowText, p.onSurface);
    q.setColor(QPalette::Base, p.surface);
    q.setColor(QPalette::AlternateBase, p.background);
    q.setColor(QPalette::Text, p.onSurface);
    q.setColor(QPalette::PlaceholderText, p.muted);
    q.setColor(QPalette::Button, p.surface);
    q.setColor(QPalette::ButtonText, p.onSurface);
    q.setColor(QPalette::Highlight, p.primary);
    q.setColor(QPalette::HighlightedText, p.onPrimary);
    q.setColor(QPalette::ToolTipBase, p.surface);
    q.setColor(QPalette::ToolTipText, p.onSurface);
    q.setColor(QPalette::Link, p.primary);
    q.setColor(QPalette::BrightText, p.error);
    q.setColor(QPalette::Disabled, QPalette::Text, p.muted);
    q.setColor(QPalette::Disabled, QPalette::WindowText, p.muted);
    q.setColor(QPalette::Disabled, QPalette::ButtonText, p.muted);
    return q;
}

void AppTheme::apply(const AppTheme &theme)
{
    // Stored before the qApp check, so current() reflects the theme even when no application
    // object exists yet.
    currentPalette() = theme.m_palette;
    if (!qApp)
        return;
    // The focus tracking and the Fusion style are installed only on the first apply in the
    // process; later calls switch only the font, palette and style sheet.
    static bool styled = false;
    if (!styled) {
        trackFocusReasons();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        styled = true;
    }
    QApplication::setFont(appFont(14));
    QApplication::setPalette(theme.qtPalette());
    qApp->setStyleSheet(theme.styleSheet());
}

const Palette &AppTheme::current()
{
    return currentPalette();
}

} // namespace tandril

namespace tandril {

// The danger, coral and white roles come from fixed accents rather than the palette, so they look
// the same in both themes.
QColor colorFor(ColorRole role)
{
    const Palette &p = AppTheme::current();
    switch (role) {
    case ColorRole::onSurface:
        return p.onSurface;
    case ColorRole::muted:
        return p.muted;
    case ColorRole::primary:
        return p.primary;
    case ColorRole::error:
        return p.error;
    case ColorRole::danger:
        return accent::danger;
    case ColorRole::coral:
        return accent::coral;
    case ColorRole::white:
        return Qt::white;
    }
    // Reached only for a value outside the listed enumerators, which then falls back to the
    // surface text colour.
    return p.onSurface;
}

} // namespace tandril
