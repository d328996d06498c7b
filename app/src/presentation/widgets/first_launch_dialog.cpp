/*
 * Builds the welcome guide as an AppDialog: a fixed-width column of icon bullets split by a
 * divider, inside a scroll area, with a single "Got it" action that accepts. Two coroutines open
 * it. maybeShowFirstLaunchDialog checks the "first_launch_seen" setting, shows the guide
 * undismissible, and records the setting only after the user closes it. showHowItWorksDialog shows
 * a dismissible copy and never touches the setting. Both wait on the dialog's result() before
 * returning.
 */
#include "presentation/widgets/first_launch_dialog.h"

#include "infrastructure/settings/settings_store.h"
#include "presentation/widgets/icon_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tandril {

namespace {

// This key is read and written only by maybeShowFirstLaunchDialog. Only the value "true" counts as
// seen.
const QString seenKey = QStringLiteral("first_launch_seen");

// One entry of the guide: an accent icon beside a semi-bold title and its explanation.
QWidget *bullet(Icon icon, const QString &title, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    // The icon is aligned to the top, so it stays beside the heading when the body text wraps.
    layout->addWidget(new IconView(icon, ColorRole::coral, 20, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, row);
    heading->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    auto *body = new QLabel(text, row);
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("bulletText"));
    // The body colour is worked out from the theme that is current when the bullet is built.
    body->setStyleSheet(
        QStringLiteral("font-size: 13px; color: %1;").arg(cssColor(withOpacity(AppTheme::current().onSurface, 0.7))));
    texts->addWidget(heading);
    texts->addWidget(body);
    layout->addLayout(texts, 1);
    return row;
}

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(17); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A 1-pixel line across the middle of the 17-pixel strip, with 8 pixels above and below
        // it.
        painter.fillRect(QRect(0, 8, width(), 1), AppTheme::current().divider);
    }
};

} // namespace

FirstLaunchDialog::FirstLaunchDialog(QWidget *context, bool dismissible)
    : AppDialog(context, QStringLiteral("Welcome to Tandril"), dismissible)
{
    setObjectName(QStringLiteral("FirstLaunchDialog"));
    setTitleIcon(Icon::clipboard, ColorRole::coral);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("scrollContent"));
    // The fixed width gives the word-wrapped labels a definite width, so the body's height follows
    // from it.
    body->setFixedWidth(420);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *intro = new QLabel(QStringLiteral("A few things to know before you start:"), body);
    intro->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    column->addWidget(intro);
    column->addSpacing(4);
    column->addWidget(bullet(Icon::cloudCheck,
                             QStringLiteral("Sync is on by default"),
                             QStringLiteral("Your clipboard syncs across your signed-in devices automatically — "
                                            "nothing to set up."),
                             body));
    column->addWidget(bullet(Icon::toggleOff,
                             QStringLiteral("You stay in control"),
                             QStringLiteral("Prefer to keep things on this device? Open the Sync tab and switch "
                                            "Sync (or any team) OFF anytime — your choice is remembered."),
                             body));
    column->addWidget(bullet(Icon::cloudSync,
                             QStringLiteral("What syncs"),
                             QStringLiteral("Text, images, and files up to 5 MB sync across your signed-in devices "
                                            "and teams."),
                             body));
    column->addWidget(new Divider(body));
    column->addWidget(bullet(Icon::desktop,
                             QStringLiteral("Automatic capture"),
                             QStringLiteral("While Tandril is running, it captures your clipboard automatically — "
                                            "just copy as usual."),
                             body));
    column->addWidget(bullet(Icon::devicesOther,
                             QStringLiteral("Multiple devices"),
                             QStringLiteral("Sign in with the same account on each device so your clips sync "
                                            "between them."),
                             body));

    auto *scroll = new QScrollArea(panel());
    scroll->setWidget(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    // This leaves 12 pixels beyond the 420-pixel body, with room for the vertical scroll bar.
    scroll->setFixedWidth(420 + 12);
    // The minimum height is capped at 200. A tall guide can shrink to 200 and scroll, while a
    // shorter one keeps its full height.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 200));
    scroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // widgetResizable is false, so the scroll area will not size the body: adjustSize sets it to
    // its hint.
    body->adjustSize();
    // The maximum is the body's height plus 2, so the area never grows taller than its content.
    scroll->setMaximumHeight(body->sizeHint().height() + 2);
    content()->addWidget(scroll);

    // The only action accepts the dialog. This close counts as closed by the user.
    addAction(QStringLiteral("Got it"), ButtonKind::accent, [this] { done(accepted); });
}

QCoro::Task<> maybeShowFirstLaunchDialog(QPointer<QWidget> context, SettingsStore *settings)
{
    try {
        // A value other than "true" shows the guide. If reading throws, the guide is skipped this
        // time and nothing is written.
        if (settings->get(seenKey) == QStringLiteral("true"))
            co_return;
    } catch (const std::exception &) {
        co_return; // no guide this time
    }
    // The QPointer is null once the context widget has been destroyed, and then nothing is shown.
    if (!context)
        co_return;
    // Not dismissible, so the user has to close the guide through its action.
    auto *dialog = new FirstLaunchDialog(context, false);
    dialog->open();
    // Suspends until the overlay finishes, then compares the result code with abandoned.
    const int closed = co_await dialog->result();
    if (closed == ModalOverlay::abandoned)
        co_return; // not closed by the user: shown again next time
    try {
        // The setting is written only after a close by the user. If writing fails, the setting
        // stays unset, so the guide shows again at the next start.
        settings->set(seenKey, QStringLiteral("true"));
    } catch (const std::exception &) {
        // Shown again at the next start.
    }
}

QCoro::Task<> showHowItWorksDialog(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    // Dismissible, unlike the first-launch guide.
    auto *dialog = new FirstLaunchDialog(context, true);
    dialog->open();
    // The result is ignored. Awaiting it keeps the task running until the dialog closes.
    co_await dialog->result();
}

} // namespace tandril
