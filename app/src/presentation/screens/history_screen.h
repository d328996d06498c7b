#pragma once

#include "presentation/app/app_services.h"

#include <QCoroTask>
#include <QWidget>

class QListView;
class QLabel;
class QModelIndex;
class QStackedWidget;
class QVBoxLayout;

namespace tandril {

class CaptureActions;
class Chip;
class ClipboardNotifier;
class HistoryListModel;
class HistoryPoller;
class HistoryScreenCore;
class IconButton;
class ImageCache;
class IncomingPlaceholderCard;
class SearchField;
class TeamNotifier;
class TextClipboard;
class TransferOverlay;

// What the history tab works with besides the application's services.
struct HistoryScreenParts
{
    ClipboardNotifier *history = nullptr;
    TeamNotifier *teams = nullptr;
    HistoryScreenCore *core = nullptr;
    TextClipboard *clipboard = nullptr;
    ImageCache *images = nullptr;
};

// The first tab: the clipboard history narrowed by favourites, type, team groups and a search, pinned items first
// and expired ones hidden, as a list (or, while the "IMAGE" filter is on, a grid of 2 to 4 columns by the window's
// width); items still arriving above it and running transfers over it; the top bar's theme, clear and help
// actions and a refresh (F5); and the three capture buttons. While shown it polls the history every second.
class HistoryScreen : public QWidget
{
    Q_OBJECT
public:
    HistoryScreen(AppServices services, HistoryScreenParts parts, QWidget *parent = nullptr);
    ~HistoryScreen() override;

    QCoro::Task<> refresh();
    // Brings the view up to date at once; changes otherwise reach it once the event loop turns.
    void updateNow() { updateView(); }
    QCoro::Task<> _openClearDialog();
    void openGroupSheet();
    // Opens the action sheet of a row of the list or a cell of the grid, whichever is shown.
    void openActionsFor(int row);

    HistoryPoller *poller() const { return m_poller; }
    CaptureActions *capture() const { return m_capture; }
    HistoryListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QListView *grid() const { return m_grid; }
    TransferOverlay *overlay() const { return m_overlay; }
    SearchField *search() const { return m_search; }
    // The view shown in the history area: "loading", "message", "list" or "grid".
    QString shownArea() const;
    QString message() const;
    int gridColumnCount() const { return m_columns; }
    QList<IncomingPlaceholderCard *> placeholderCards() const;
    bool favouritesOnly() const { return m_favouritesOnly; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildFilterStrip();
    QWidget *buildBody();
    void buildFloatingButtons();
    QListView *makeView(bool grid);

    void scheduleUpdate();
    void updateView();
    void updatePlaceholders();
    void showMessage(const QString &text, const QColor &color);
    void layoutGrid();
    void onImageChanged(const QString &url);
    QCoro::Task<> _deleteItem(QString itemId);
    void showTypeMenu();

    AppServices m_services;
    HistoryScreenParts m_parts;
    HistoryPoller *m_poller;
    CaptureActions *m_capture;
    HistoryListModel *m_model;
    bool m_favouritesOnly = false;
    bool m_updateScheduled = false;
    bool m_shownOnce = false;
    int m_columns = 2;
    QStringList m_shownPlaceholders;

    IconButton *m_themeButton = nullptr;
    IconButton *m_clearButton = nullptr;
    IconButton *m_filterButton = nullptr;
    Chip *m_allChip = nullptr;
    Chip *m_favouritesChip = nullptr;
    Chip *m_groupsChip = nullptr;
    SearchField *m_search = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_placeholders = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_message = nullptr;
    QListView *m_list = nullptr;
    QListView *m_grid = nullptr;
    TransferOverlay *m_overlay = nullptr;
    QWidget *m_floating = nullptr;
};

} // namespace tandril
