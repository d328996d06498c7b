/*
 * Runs the clipboard history screen: a top bar, a filter strip, a body with incoming-item cards
 * above a stack of loading, message, list and grid pages, and floating capture buttons. Signals
 * from the history, teams, theme and poller all go to scheduleUpdate. scheduleUpdate merges them
 * into a single updateView on the next event-loop turn. updateView reads the ClipboardState,
 * chooses the page and rebuilds the rows of the shared model. Item actions, deletion, group choice
 * and clearing call ClipboardNotifier coroutines, and their results come back through
 * stateChanged.
 */
#include "presentation/screens/history_screen.h"

#include "application/clipboard_service.h"
#include "application/history/capture_actions.h"
#include "application/history/displayed_history.h"
#include "application/history/history_poller.h"
#include "application/history/item_rules.h"
#include "application/team_service.h"
#include "application/theme_provider.h"
#include "infrastructure/settings/settings_store.h"
#include "infrastructure/time/clock.h"
#include "presentation/screens/history_dialogs.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/chip.h"
#include "presentation/widgets/clipboard_item_tile.h"
#include "presentation/widgets/first_launch_dialog.h"
#include "presentation/widgets/floating_action_button.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/image_cache.h"
#include "presentation/widgets/image_grid_cell.h"
#include "presentation/widgets/incoming_placeholder_card.h"
#include "presentation/widgets/item_actions.h"
#include "presentation/widgets/item_painting.h"
#include "presentation/widgets/search_field.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/transfer_overlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tandril {

namespace {

// The values must follow the order in which buildBody adds pages to m_area, and the order of names
// in shownArea.
enum Page
{
    loadingPage,
    messagePage,
    listPage,
    gridPage,
};

// A list or grid of history items whose rows are chosen by a click or by Enter and Space.
class ItemView : public QListView
{
public:
    std::function<void(const QModelIndex &)> onChosen;

    void setSideMargins(int margin) { setViewportMargins(margin, 0, margin, 0); }

protected:
    // With a valid current row, Enter, Return and Space are handed to onChosen and swallowed. All
    // other keys, and these keys with no current row, get the default list handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
            if (onChosen)
                onChosen(currentIndex());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

class LoadingSpinner : public QWidget
{
public:
    // The angle runs from 0 to 360 over one second and loops forever (loop count -1). Each new
    // value triggers a repaint.
    explicit LoadingSpinner(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
    {
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // The animation runs only while the spinner is visible, so a hidden loading page costs no
    // repaints.
    void showEvent(QShowEvent *) override { m_turn->start(); }
    void hideEvent(QHideEvent *) override { m_turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.translate(rect().center());
        painter.rotate(m_turn->currentValue().toDouble());
        paintSpinner(painter, QPointF(0, 0), 16, AppTheme::current().primary);
    }

private:
    QVariantAnimation *m_turn;
};

// Any exception thrown by the store becomes an empty string. Callers therefore pass "" on to the
// history calls rather than failing.
QString readSetting(SettingsStore *settings, const char *key)
{
    try {
        return settings->value(QString::fromLatin1(key));
    } catch (...) {
        return QString();
    }
}

} // namespace

// The poller, capture actions and model are children of the screen, so they are deleted with it.
HistoryScreen::HistoryScreen(AppServices services, HistoryScreenParts parts, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_parts(parts),
      m_poller(new HistoryPoller(*parts.history, *parts.core, *parts.clipboard, *m_services.settings, this)),
      m_capture(new CaptureActions(*parts.history, *parts.core, *parts.clipboard, *m_services.settings, this)),
      m_model(new HistoryListModel(this))
{
    setObjectName(QStringLiteral("HistoryScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(buildFilterStrip());
    column->addWidget(buildBody(), 1);
    buildFloatingButtons();

    connect(m_parts.history, &ClipboardNotifier::stateChanged, this, &HistoryScreen::scheduleUpdate);
    if (m_parts.teams)
        connect(m_parts.teams, &TeamNotifier::stateChanged, this, &HistoryScreen::scheduleUpdate);
    if (m_services.theme)
        connect(m_services.theme, &ThemeModeNotifier::stateChanged, this, &HistoryScreen::scheduleUpdate);
    connect(m_poller, &HistoryPoller::placeholdersChanged, this, &HistoryScreen::scheduleUpdate);
    connect(m_parts.images, &ImageCache::imageChanged, this, &HistoryScreen::onImageChanged);
    connect(m_capture, &CaptureActions::message, this, [this](const QString &text) {
        SnackBar::show(this, text, CaptureActions::messageDuration);
    });
    // The refresh task is started and not awaited. The refreshed data arrives through the
    // history's stateChanged.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        auto refreshing = refresh();
        Q_UNUSED(refreshing);
    });

    // Start: the identity first, so that it is there for the first poll; then the first load, and the poll.
    m_poller->_loadDeviceId();
    // The screen may be destroyed before the queued call runs, so the lambda checks the guarded
    // pointer first.
    QPointer<HistoryScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        CaptureActions *capture = self->m_capture;
        auto loading = self->m_poller->_initialLoad([capture] { return capture->_captureClipboard(true); });
        Q_UNUSED(loading);
    });
    // The poll starts right away. updateView is then called directly so that the first frame
    // reflects the current state without waiting for a signal.
    m_poller->start(*m_services.clock);
    updateView();
}

HistoryScreen::~HistoryScreen() = default;

QWidget *HistoryScreen::buildTopBar()
{
    auto *bar = new AppBar(QStringLiteral("Clipboard History"), this);
    auto *refreshButton = new IconButton(Icon::refresh, QStringLiteral("Refresh (F5)"), bar);
    connect(refreshButton, &QAbstractButton::clicked, this, [this] {
        auto refreshing = refresh();
        Q_UNUSED(refreshing);
    });
    // The initial moon icon and "Switch to dark" text are only a starting point; updateView sets
    // them from the theme state.
    m_themeButton = new IconButton(Icon::moon, QStringLiteral("Switch to dark"), bar);
    connect(m_themeButton, &QAbstractButton::clicked, this, [this] {
        if (m_services.theme)
            m_services.theme->toggle();
    });
    m_clearButton = new IconButton(Icon::sweep, QStringLiteral("Clear all history"), bar);
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] {
        auto clearing = _openClearDialog();
        Q_UNUSED(clearing);
    });
    auto *help = new IconButton(Icon::help, QStringLiteral("How Tandril works"), bar);
    connect(help, &QAbstractButton::clicked, this, [this] {
        auto guide = showHowItWorksDialog(QPointer<QWidget>(this));
        Q_UNUSED(guide);
    });
    for (IconButton *action : {refreshButton, m_themeButton, m_clearButton, help})
        bar->addAction(action);
    return bar;
}

// The fixed 92 px height holds a 40 px chip row, 8 px spacing, the search field and a 6 px bottom
// margin.
QWidget *HistoryScreen::buildFilterStrip()
{
    auto *strip = new QWidget(this);
    strip->setFixedHeight(92);
    auto *lines = new QVBoxLayout(strip);
    lines->setContentsMargins(12, 0, 12, 6);
    lines->setSpacing(8);

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("scrollContent"));
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_allChip = new Chip(QStringLiteral("All"), chips);
    // "All" clears both the favourites flag and the type filter. Its checked state is recomputed
    // in updateView rather than taken from the click.
    connect(m_allChip, &QAbstractButton::clicked, this, [this] {
        m_favouritesOnly = false;
        m_parts.history->setFilter(std::nullopt);
        scheduleUpdate();
    });
    m_favouritesChip = new Chip(QStringLiteral("Favourites"), chips);
    connect(m_favouritesChip, &QAbstractButton::clicked, this, [this] {
        m_favouritesOnly = !m_favouritesOnly;
        scheduleUpdate();
    });
    // The groups chip is not checkable because it only opens a sheet; its text shows the current
    // selection.
    m_groupsChip = new Chip(QStringLiteral("Groups"), chips);
    m_groupsChip->setObjectName(QStringLiteral("groupsChip"));
    m_groupsChip->setCheckable(false);
    connect(m_groupsChip, &QAbstractButton::clicked, this, &HistoryScreen::openGroupSheet);
    m_filterButton = new IconButton(Icon::filter, QStringLiteral("Filter by type"), chips);
    connect(m_filterButton, &QAbstractButton::clicked, this, &HistoryScreen::showTypeMenu);
    for (QWidget *control : std::initializer_list<QWidget *>{m_allChip, m_favouritesChip, m_groupsChip, m_filterButton})
        row->addWidget(control);
    row->addStretch(1);
    // Both scroll bars are hidden, and the chip row resizes with the area.
    auto *scroller = new QScrollArea(strip);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(40);
    scroller->setWidget(chips);
    lines->addWidget(scroller);

    m_search = new SearchField(QStringLiteral("Search..."), strip);
    connect(m_search, &SearchField::textChanged, this, &HistoryScreen::scheduleUpdate);
    lines->addWidget(m_search);
    return strip;
}

// The menu is a stack object and exec blocks until it closes. The actions are therefore connected
// only for the life of this call. A nullopt entry clears the type filter.
void HistoryScreen::showTypeMenu()
{
    QMenu menu(this);
    const std::pair<const char *, std::optional<QString>> entries[] = {
        {"All types", std::nullopt},
        {"Text", QStringLiteral("TEXT")},
        {"Images", QStringLiteral("IMAGE")},
        {"Files", QStringLiteral("FILE_REFERENCE")},
    };
    for (const auto &[label, filter] : entries) {
        QAction *action = menu.addAction(QString::fromLatin1(label));
        action->setObjectName(QString::fromLatin1(label));
        connect(action, &QAction::triggered, this, [this, filter] { m_parts.history->setFilter(filter); });
    }
    menu.exec(m_filterButton->mapToGlobal(QPoint(0, m_filterButton->height())));
}

// The list and the grid share one model. A mouse click and the keyboard choice from ItemView both
// lead to openActionsFor with the row number.
QListView *HistoryScreen::makeView(bool grid)
{
    auto *view = new ItemView;
    view->setObjectName(grid ? QStringLiteral("historyGrid") : QStringLiteral("historyList"));
    view->setModel(m_model);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalScrollBar()->setSingleStep(24);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    // The grid wraps equal cells left to right, and layoutGrid sets the cell size. The items
    // cannot be dragged.
    if (grid) {
        view->setViewMode(QListView::IconMode);
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        view->setResizeMode(QListView::Adjust);
        view->setMovement(QListView::Static);
        view->setUniformItemSizes(true);
        view->setSpacing(0);
        view->setSideMargins(9);
        view->setItemDelegate(new ImageGridCell(*m_parts.images, view));
    } else {
        view->setItemDelegate(new ClipboardItemTile(*m_parts.images, view));
    }
    view->onChosen = [this](const QModelIndex &index) { openActionsFor(index.row()); };
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { openActionsFor(index.row()); });
    return view;
}

QWidget *HistoryScreen::buildBody()
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("historyBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The placeholder cards sit above the stacked pages and stay visible whichever page is shown.
    auto *cards = new QWidget(m_body);
    m_placeholders = new QVBoxLayout(cards);
    m_placeholders->setContentsMargins(0, 0, 0, 0);
    m_placeholders->setSpacing(0);
    column->addWidget(cards);

    // The pages are added in the order of the Page enum, so the enum values can be used directly
    // as stack indices.
    m_area = new QStackedWidget(m_body);
    m_area->addWidget(new LoadingSpinner(m_area));
    m_message = new QLabel(m_area);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_area->addWidget(m_message);
    m_list = makeView(false);
    m_area->addWidget(m_list);
    m_grid = makeView(true);
    // Resizes of the grid viewport go through eventFilter, so the cell size follows the viewport
    // as well as the window.
    m_grid->viewport()->installEventFilter(this);
    m_area->addWidget(m_grid);
    column->addWidget(m_area, 1);

    m_overlay = new TransferOverlay(*m_parts.core, *m_services.clock, m_body);
    return m_body;
}

void HistoryScreen::buildFloatingButtons()
{
    // The floating buttons are in no layout. resizeEvent places them by hand.
    m_floating = new QWidget(this);
    m_floating->setObjectName(QStringLiteral("floatingButtons"));
    auto *stack = new QVBoxLayout(m_floating);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *files = new FloatingActionButton(Icon::attachFile, QStringLiteral("Capture file from clipboard"), true);
    auto *image = new FloatingActionButton(Icon::image, QStringLiteral("Capture image from clipboard"), true);
    auto *text = new FloatingActionButton(Icon::clipboard, QStringLiteral("Capture text from clipboard"), false);
    connect(files, &QAbstractButton::clicked, this, [this] {
        auto capturing = m_capture->_captureFilesFromClipboard();
        Q_UNUSED(capturing);
    });
    connect(image, &QAbstractButton::clicked, this, [this] {
        auto capturing = m_capture->_captureImageFromClipboard();
        Q_UNUSED(capturing);
    });
    connect(text, &QAbstractButton::clicked, this, [this] {
        auto capturing = m_capture->_captureClipboard(false);
        Q_UNUSED(capturing);
    });
    stack->addWidget(files, 0, Qt::AlignHCenter);
    stack->addWidget(image, 0, Qt::AlignHCenter);
    stack->addWidget(text, 0, Qt::AlignHCenter);
    m_floating->adjustSize();
}

void HistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_floating->adjustSize();
    // The buttons are pinned 16 px from the right and bottom edges. raise keeps them above the
    // body, which was created earlier.
    m_floating->move(width() - m_floating->width() - 16, height() - m_floating->height() - 16);
    m_floating->raise();
    layoutGrid();
}

// Grid viewport resizes trigger layoutGrid. The event is never consumed.
bool HistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    return QWidget::eventFilter(watched, event);
}

// The guide check runs only on the first show, and only after a zero-delay timer.
void HistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame, the guide for a new user.
    QPointer<HistoryScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            auto guide = maybeShowFirstLaunchDialog(QPointer<QWidget>(self.data()), self->m_services.settings);
            Q_UNUSED(guide);
        }
    });
}

void HistoryScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().background);
}

// The column count comes from the whole window's width, while the cell size comes from the
// viewport's.
void HistoryScreen::layoutGrid()
{
    m_columns = gridColumns(window()->width());
    // The viewport's width less room for a scroll bar, so that the columns fit whether one shows or not.
    const int available = m_grid->viewport()->width() - m_grid->verticalScrollBar()->sizeHint().width() - 4;
    // Example: a viewport of 620 px with a 16 px scroll bar hint leaves 600 px. At 4 columns that
    // gives 150 px cells. No cell is smaller than 60 px.
    const int cell = qMax(60, available / m_columns);
    // The grid size is set only when it changes, which avoids a needless relayout of the grid.
    if (m_grid->gridSize() != QSize(cell, cell))
        m_grid->setGridSize(QSize(cell, cell));
}

void HistoryScreen::scheduleUpdate()
{
    // Many changes arrive together (a load replaces the state twice without a frame in between); the view follows
    // the last of them once.
    if (m_updateScheduled)
        return;
    // The flag is cleared before updateView runs, so changes made during the update schedule a new
    // one.
    m_updateScheduled = true;
    QPointer<HistoryScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->m_updateScheduled = false;
            self->updateView();
        }
    });
}

void HistoryScreen::updateView()
{
    const ClipboardState &state = m_parts.history->state();
    const TeamState teams = m_parts.teams ? m_parts.teams->state() : TeamState();
    // With no theme service, the screen is treated as dark.
    const bool dark = !m_services.theme || m_services.theme->state() == ThemeMode::dark;
    // Every setter below leaves an unchanged widget alone, so a poll that changes nothing repaints nothing.
    if (m_themeButton->icon() != (dark ? Icon::sun : Icon::moon))
        m_themeButton->setIcon(dark ? Icon::sun : Icon::moon);
    m_themeButton->setToolTip(dark ? QStringLiteral("Switch to light") : QStringLiteral("Switch to dark"));
    // The clear button is shown only when the history holds items.
    m_clearButton->setVisible(!state.items.isEmpty());

    // "All" is checked only when neither favourites nor a type filter is active.
    m_allChip->setChecked(!m_favouritesOnly && !state.activeFilter);
    m_favouritesChip->setChecked(m_favouritesOnly);
    const QString groups = groupsChipLabel(state.selectedGroupIds);
    if (m_groupsChip->text() != groups) {
        m_groupsChip->setText(groups);
        // The new label can change the chip's width, so the row layout is told to recompute.
        m_groupsChip->updateGeometry();
    }
    const ColorRole filterRole = state.activeFilter ? ColorRole::primary : ColorRole::muted;
    if (m_filterButton->role() != filterRole)
        m_filterButton->setRole(filterRole);
    // Placeholders are refreshed before the early returns below, so incoming cards also show
    // during loading and on error.
    updatePlaceholders();

    // While loading, the spinner page is shown and the model keeps its old rows.
    if (state.isLoading) {
        m_area->setCurrentIndex(loadingPage);
        return;
    }
    if (state.error) {
        m_message->setText(*state.error);
        m_message->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px;").arg(cssColor(AppTheme::current().error)));
        m_area->setCurrentIndex(messagePage);
        return;
    }
    const QDateTime now = m_services.clock->now();
    const QList<ClipboardItemPtr> shown = displayedList(state.items, m_search->text(), m_favouritesOnly, now);
    // The model is emptied so the views hold no stale rows behind the message.
    if (shown.isEmpty()) {
        m_message->setText(QStringLiteral("No clipboard items."));
        m_message->setStyleSheet(
            QStringLiteral("color: %1; font-size: 15px;").arg(cssColor(AppTheme::current().muted)));
        m_area->setCurrentIndex(messagePage);
        m_model->setRows({});
        return;
    }
    const QString recent = recentItemId(shown, now);
    const QString deviceId = m_poller->deviceId();
    const QString userId = m_poller->userId();
    QList<HistoryRow> rows;
    rows.reserve(shown.size());
    for (const ClipboardItemPtr &item : shown) {
        // An item is marked recent only when recentItemId found one; an empty id marks no row.
        rows.append(HistoryRow{.item = item,
                               .originLabel = originLabel(*item, deviceId),
                               .groupLabel = groupLabel(*item, userId, teams),
                               .isRecent = !recent.isEmpty() && item->id == recent,
                               .expiryLabel = s3ExpiryLabel(*item, now)});
    }
    m_model->setRows(std::move(rows));
    // The grid is used only for a type filter equal to IMAGE in any letter case, e.g. "image". Any
    // other filter, or none, uses the list.
    const bool grid = state.activeFilter && state.activeFilter->toUpper() == QLatin1String("IMAGE");
    m_area->setCurrentIndex(grid ? gridPage : listPage);
    if (grid)
        layoutGrid();
}

// Shows text on the message page in 15 px type. Text and style are set only when they differ from
// the current ones.
void HistoryScreen::showMessage(const QString &text, const QColor &color)
{
    const QString style = QStringLiteral("color: %1; font-size: 15px;").arg(cssColor(color));
    if (m_message->text() != text)
        m_message->setText(text);
    if (m_message->styleSheet() != style)
        m_message->setStyleSheet(style);
    m_area->setCurrentIndex(messagePage);
}

void HistoryScreen::updatePlaceholders()
{
    const QList<records::IncomingPlaceholderDto> shown =
        placeholdersToShow(m_poller->placeholders(), m_parts.history->state().items);
    QStringList keys;
    for (const records::IncomingPlaceholderDto &placeholder : shown)
        keys.append(placeholder.itemId + QLatin1Char('\n') + placeholder.contentType);
    if (keys == m_shownPlaceholders)
        return; // the cards stay, and so do their animations
    m_shownPlaceholders = keys;
    // All old cards are deleted before new ones are added, so the container holds only the current
    // placeholders.
    while (QLayoutItem *item = m_placeholders->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const records::IncomingPlaceholderDto &placeholder : shown)
        m_placeholders->addWidget(new IncomingPlaceholderCard(placeholder.contentType, m_placeholders->parentWidget()));
}

QList<IncomingPlaceholderCard *> HistoryScreen::placeholderCards() const
{
    // The search is recursive and covers every card under the placeholder container.
    return m_placeholders->parentWidget()->findChildren<IncomingPlaceholderCard *>();
}

QString HistoryScreen::shownArea() const
{
    static const QString names[] = {
        QStringLiteral("loading"), QStringLiteral("message"), QStringLiteral("list"), QStringLiteral("grid")};
    // The names follow the Page order, so the current index maps to its page's name.
    return names[m_area->currentIndex()];
}

QString HistoryScreen::message() const
{
    // An empty string means the message page is not the one shown.
    return m_area->currentIndex() == messagePage ? m_message->text() : QString();
}

// Finds whether any shown row's previewText equals the loaded image's URL. The first match is
// enough, because one relayout and repaint covers every row.
void HistoryScreen::onImageChanged(const QString &url)
{
    for (const HistoryRow &row : m_model->rows()) {
        if (row.item->previewText == url) {
            // A list card grows from the loading box to the picture's height.
            m_list->doItemsLayout();
            m_list->viewport()->update();
            m_grid->viewport()->update();
            return;
        }
    }
}

QCoro::Task<> HistoryScreen::refresh()
{
    co_await m_parts.history->refresh();
}

void HistoryScreen::openActionsFor(int index)
{
    // Indices outside the model's rows are ignored.
    if (index < 0 || index >= m_model->rowCount())
        return;
    // The id and the pin and favourite flags are copied now. The toggles therefore set the
    // opposite of what the sheet showed when it opened.
    const HistoryRow row = m_model->row(index);
    const QString id = row.item->id;
    const bool pinned = row.item->isPinned;
    const bool favorite = row.item->isFavorite;
    ClipboardNotifier *history = m_parts.history;
    QPointer<HistoryScreen> self(this);
    ItemChanges changes{
        .onDelete =
            [self, id] {
                if (self) {
                    auto deleting = self->_deleteItem(id);
                    Q_UNUSED(deleting);
                }
            },
        .onTogglePin =
            [history, id, pinned] {
                auto toggling = history->togglePin(id, !pinned);
                Q_UNUSED(toggling);
            },
        .onToggleFavorite =
            [history, id, favorite] {
                auto toggling = history->toggleFavorite(id, !favorite);
                Q_UNUSED(toggling);
            },
    };
    const bool grid = m_area->currentIndex() == gridPage;
    showItemActionSheet(this, row, grid, ItemActions{.core = m_parts.core, .clipboard = m_parts.clipboard}, changes);
}

// itemId is taken by value so that it lives in the coroutine frame across the co_await. A missing
// device id setting becomes an empty string.
QCoro::Task<> HistoryScreen::_deleteItem(QString itemId)
{
    const QString deviceId = readSetting(m_services.settings, "mw_device_id");
    co_await m_parts.history->deleteItem(itemId, deviceId);
}

void HistoryScreen::openGroupSheet()
{
    const TeamState teams = m_parts.teams ? m_parts.teams->state() : TeamState();
    ClipboardNotifier *history = m_parts.history;
    // Every toggle in the sheet saves the whole selection at once; nothing waits for the sheet to
    // close.
    showGroupSheet(this, teams, history->state().selectedGroupIds, [history](GroupIdSet selection) {
        auto saving = history->setSelectedGroups(std::move(selection));
        Q_UNUSED(saving);
    });
}

// The former-team set is worked out once. It serves both as the dialog's choices and as the first
// argument to clearScope.
QCoro::Task<> HistoryScreen::_openClearDialog()
{
    QPointer<HistoryScreen> self(this);
    ClipboardNotifier *history = m_parts.history;
    const TeamState teams = m_parts.teams ? m_parts.teams->state() : TeamState();
    const QString userId = readSetting(m_services.settings, "mw_user_id");
    const GroupIdSet former = formerTeamIds(history->state().items, userId, teams);
    auto *dialog = new ClearHistoryDialog(this, teams, former);
    dialog->open();
    // The screen may be destroyed while the dialog or the clear is pending. After this point the
    // code uses only local copies and the guarded self.
    const int answer = co_await dialog->result();
    // Anything other than accepted, such as Cancel, returns without clearing.
    if (answer != ModalOverlay::accepted)
        co_return;
    const GroupIdSet scopes = dialog->chosenScopes();
    const bool includePinned = dialog->includePinned();
    co_await history->clearScope(former, scopes, includePinned);
    // The snack bar is shown only if the screen still exists after the clear finishes.
    if (self)
        SnackBar::show(self, QStringLiteral("Cleared"));
}

} // namespace tandril
