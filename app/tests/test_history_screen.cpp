// The history tab through its real widgets on the offscreen platform, over an in-memory history and core.

#include "support/history_screen_fixture.h"

#include "application/history/history_poller.h"
#include "presentation/screens/history_dialogs.h"
#include "presentation/widgets/bottom_sheet.h"
#include "presentation/widgets/check_tile.h"
#include "presentation/widgets/chip.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/incoming_placeholder_card.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/search_field.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/transfer_overlay.h"

#include <QBuffer>
#include <QListView>
#include <QSignalSpy>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Collects the title of every ListTile under the panel, in the order findChildren returns them.
// The tests compare these lists in order, so they depend on each sheet creating its tiles in menu
// order.
QStringList titlesOf(QWidget *panel)
{
    QStringList titles;
    for (ListTile *tile : panel->findChildren<ListTile *>())
        titles.append(tile->title());
    return titles;
}

records::TransferProgressDto running(const QString &id)
{
    return records::TransferProgressDto{.id = id,
                                        .filename = QStringLiteral("holiday.png"),
                                        .direction = QStringLiteral("download"),
                                        .bytesDone = 1536,
                                        .bytesTotal = 3145728,
                                        .state = QStringLiteral("running"),
                                        .error = std::nullopt};
}

} // namespace

// Drives the history tab through its widgets. Every test builds its own HistoryScreenFixture
// around the one certificate made in initTestCase. Fake clocks and in-memory doubles let each test
// advance polls and inspect calls without real timing.
class TestHistoryScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCertificate> m_certificate;

private Q_SLOTS:
    // TestCertificate reports a setup problem by throwing Failure. Turning that into QFAIL here
    // ends the run with its message instead of an uncaught exception.
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // The pair 900/901 pins the breakpoint: any width above 900 gives four columns, and 900 itself
    // still gives three. 600 gives two.
    void imageGridColumnsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("901") << 901 << 4;
        QTest::newRow("900") << 900 << 3;
        QTest::newRow("600") << 600 << 2;
    }
    // Five images and one text item. The list shows first; filtering to images switches to the
    // grid, which must hold exactly the five images. Five cells are enough for every row here,
    // because at most four columns leaves index `columns` in range for the second-row check.
    void imageGridColumnsFollowTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        HistoryScreenFixture f(*m_certificate);
        for (int i = 0; i < 5; ++i)
            f.history.items.append(f.item(QStringLiteral("img%1").arg(i),
                                          QStringLiteral("IMAGE"),
                                          QStringLiteral("https://127.0.0.1:1/i%1.png").arg(i)));
        f.history.items.append(f.item(QStringLiteral("t"), QStringLiteral("TEXT"), QStringLiteral("text")));
        HistoryScreen *screen = f.open();
        QCOMPARE(screen->shownArea(), QStringLiteral("list"));
        // The filter is given in lower case while the items say "IMAGE", yet the grid still fills.
        // The filter matching tolerates the case difference.
        f.notifier.setFilter(QStringLiteral("image"));
        // The resize comes after the filter so the column count is worked out for the final width.
        // settle() then lets the layout run before any geometry is read.
        f.window.resize(width, 640);
        f.settle();
        QCOMPARE(screen->shownArea(), QStringLiteral("grid"));
        QCOMPARE(screen->model()->rowCount(), 5);
        QCOMPARE(screen->gridColumnCount(), columns);
        // The cells of one row of the grid sit side by side: the (columns + 1)th starts the second row.
        QListView *grid = screen->grid();
        const QRect first = grid->visualRect(screen->model()->index(0));
        QCOMPARE(grid->visualRect(screen->model()->index(columns - 1)).top(), first.top());
        QVERIFY(grid->visualRect(screen->model()->index(columns)).top() > first.top());
    }

    // The fixture knows one live team, t1 "Design", and the settings cache names a former team
    // "old". The items cover four scopes: the cached former team, the live team, an unknown team
    // "gone" with no cached name, and "user-1".
    void clearDialogOffersFormerTeamsAndNeedsAScope()
    {
        HistoryScreenFixture f(*m_certificate, {{QStringLiteral("t1"), QStringLiteral("Design")}});
        f.settings.set(QStringLiteral("team_name_cache"), QStringLiteral(R"({"old":"Launch crew"})"));
        // The notifier is rebuilt after the cache is written so that it reads "Launch crew". Its
        // lambdas return references into the fixture, so `f` must outlive it. The wait allows up
        // to 60 s for its first load.
        f.teams = std::make_unique<TeamNotifier>(
            f.teamApi,
            f.settings,
            [&f]() -> ClipboardNotifier & { return f.notifier; },
            [&f]() -> SyncNotifier & { return f.sync; });
        QTRY_VERIFY_WITH_TIMEOUT(f.teams->state().loadedOnce, 60'000);
        f.history.items = {
            f.item(QStringLiteral("a"), QStringLiteral("TEXT"), QStringLiteral("a"), 10, {}, QStringLiteral("old")),
            f.item(QStringLiteral("b"), QStringLiteral("TEXT"), QStringLiteral("b"), 10, {}, QStringLiteral("t1")),
            f.item(QStringLiteral("c"), QStringLiteral("TEXT"), QStringLiteral("c"), 10, {}, QStringLiteral("gone")),
            f.item(QStringLiteral("d"), QStringLiteral("TEXT"), QStringLiteral("d"), 10, {}, QStringLiteral("user-1"))};
        HistoryScreen *screen = f.open();

        // The returned task is kept in a local until the test ends. The dialog it opens is taken
        // as the window's top overlay.
        auto clearing = screen->_openClearDialog();
        auto *dialog = qobject_cast<ClearHistoryDialog *>(openOverlay(&f.window));
        QVERIFY(dialog);
        QStringList rows;
        for (CheckTile *tile : dialog->panel()->findChildren<CheckTile *>())
            rows.append(tile->text() + QStringLiteral(" | ") + tile->subtitle());
        // Expected rows. The unknown team falls back to a bare "Former team". The live team
        // carries the warning. The last tile is an option and has an empty subtitle.
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("Personal | On all your devices"),
                              QStringLiteral("Design | ⚠ Removes for ALL members"),
                              QStringLiteral("Former team: Launch crew | On your devices"),
                              QStringLiteral("Former team | On your devices"),
                              QStringLiteral("Also clear pinned & favorites | ")}));
        QCOMPARE(dialog->panel()->width(), ClearHistoryDialog::panelWidth);

        // Clear starts enabled with only Personal picked. Unpicking it leaves no scope and
        // disables Clear, so the pinned/favourites option alone does not count as a scope. Picking
        // the cached former team re-enables it.
        QPushButton *clear = dialog->clearButton();
        QVERIFY(clear->isEnabled());
        // Tiles are found by object name, which matches their visible text.
        dialog->panel()->findChild<CheckTile *>(QStringLiteral("Personal"))->click();
        QVERIFY(!clear->isEnabled());
        dialog->panel()->findChild<CheckTile *>(QStringLiteral("Former team: Launch crew"))->click();
        QVERIFY(clear->isEnabled());
        clear->click();
        // The snack bar appears only after the asynchronous clear. The conditional yields an empty
        // string until it exists, so QTRY_COMPARE can keep polling without dereferencing null.
        QTRY_COMPARE(SnackBar::current(&f.window) ? SnackBar::current(&f.window)->text() : QString(),
                     QStringLiteral("Cleared"));
        // The former team's item goes from this user's devices only.
        QCOMPARE(f.history.deletions(), QStringList{QStringLiteral("deletePersonal:a:this-device")});
    }

    // The clear action depends on whether any history exists, not on what the search or filters
    // leave visible. The All chip resets both the favourites toggle and the type filter.
    void clearActionOnlyWithAHistoryAndAllChipResetsFilters()
    {
        HistoryScreenFixture f(*m_certificate);
        HistoryScreen *screen = f.open();
        // Finds the clear action by its tooltip and returns nullptr when no button has it. The
        // cast gives both returns the same type.
        auto clearButton = [&] {
            for (IconButton *b : screen->findChildren<IconButton *>())
                if (b->toolTip() == QStringLiteral("Clear all history"))
                    return b;
            return static_cast<IconButton *>(nullptr);
        };
        QVERIFY(clearButton()->isHidden());
        QCOMPARE(screen->message(), QStringLiteral("No clipboard items."));

        f.history.items = {f.item(QStringLiteral("a"), QStringLiteral("TEXT"), QStringLiteral("alpha"))};
        // Reloading through the notifier rather than reopening the screen checks that the action
        // reacts to new data on a live screen.
        auto loading = f.notifier.load();
        f.settle();
        QVERIFY(!clearButton()->isHidden());
        // A search that hides everything leaves the action there.
        screen->search()->setText(QStringLiteral("zzz"));
        f.settle();
        QCOMPARE(screen->message(), QStringLiteral("No clipboard items."));
        QVERIFY(!clearButton()->isHidden());

        // Favourites and a type filter together uncheck All. Clicking All must then clear
        // activeFilter to nullopt as well as turn favouritesOnly off.
        screen->findChild<Chip *>(QStringLiteral("Favourites"))->click();
        f.notifier.setFilter(QStringLiteral("TEXT"));
        f.settle();
        QVERIFY(screen->favouritesOnly());
        QVERIFY(!screen->findChild<Chip *>(QStringLiteral("All"))->isChecked());
        screen->findChild<Chip *>(QStringLiteral("All"))->click();
        f.settle();
        QVERIFY(!screen->favouritesOnly());
        QCOMPARE(f.notifier.state().activeFilter, std::nullopt);
        QVERIFY(screen->findChild<Chip *>(QStringLiteral("All"))->isChecked());
    }

    // A pinned favourite image whose text is a local path, from this device. The sheet therefore
    // offers Unpin and Remove favourite and no Open. Copy writes the path as plain text and
    // confirms for 1000 ms.
    void rowSheetCopiesTextForASecond()
    {
        HistoryScreenFixture f(*m_certificate);
        f.history.items = {f.item(QStringLiteral("pinned"),
                                  QStringLiteral("IMAGE"),
                                  QStringLiteral("/home/me/shot.png"),
                                  3600,
                                  QStringLiteral("this-device"),
                                  {},
                                  true,
                                  true)};
        HistoryScreen *screen = f.open();
        screen->openActionsFor(0);
        ModalOverlay *sheet = openOverlay(&f.window);
        QVERIFY(qobject_cast<BottomSheet *>(sheet));
        // An image without a stored link is an ordinary row: no Open.
        QCOMPARE(titlesOf(sheet->panel()),
                 (QStringList{QStringLiteral("Info"),
                              QStringLiteral("Copy"),
                              QStringLiteral("Unpin"),
                              QStringLiteral("Remove favourite"),
                              QStringLiteral("Delete")}));
        sheet->panel()->findChild<ListTile *>(QStringLiteral("Copy"))->click();
        QCOMPARE(f.clipboard.writes, QStringList{QStringLiteral("/home/me/shot.png")});
        SnackBar *snack = SnackBar::current(&f.window);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(snack->duration(), std::chrono::milliseconds(1000));

        // The sheet closes after an action, so it is reopened for the second one. Unpin reaches
        // history as setPinned with the item id, its device and false.
        screen->openActionsFor(0);
        openOverlay(&f.window)->panel()->findChild<ListTile *>(QStringLiteral("Unpin"))->click();
        QVERIFY(f.history.calls.contains(QStringLiteral("setPinned:pinned:this-device:false")));
    }

    // An image with an https link. The grid sheet adds Open and the add-style pin and favourite
    // actions. Copy goes to the core's copyImage with the link rather than to the text clipboard,
    // and confirms for 4000 ms.
    void gridCellSheetCopiesTheImageForFourSeconds()
    {
        HistoryScreenFixture f(*m_certificate);
        f.history.items = {
            f.item(QStringLiteral("img"), QStringLiteral("IMAGE"), QStringLiteral("https://127.0.0.1:1/a.png"))};
        HistoryScreen *screen = f.open();
        f.notifier.setFilter(QStringLiteral("IMAGE"));
        f.settle();
        screen->openActionsFor(0);
        ModalOverlay *sheet = openOverlay(&f.window);
        QCOMPARE(titlesOf(sheet->panel()),
                 (QStringList{QStringLiteral("Info"),
                              QStringLiteral("Copy"),
                              QStringLiteral("Open"),
                              QStringLiteral("Pin to top"),
                              QStringLiteral("Add to favourites"),
                              QStringLiteral("Delete")}));
        sheet->panel()->findChild<ListTile *>(QStringLiteral("Copy"))->click();
        // Image copying is asynchronous, so the snack bar is polled for rather than read at once.
        QTRY_VERIFY(SnackBar::current(&f.window));
        QCOMPARE(SnackBar::current(&f.window)->text(), QStringLiteral("Image copied to clipboard"));
        QCOMPARE(SnackBar::current(&f.window)->duration(), std::chrono::milliseconds(4000));
        QVERIFY(f.core.calls.contains(QStringLiteral("copyImage:https://127.0.0.1:1/a.png")));
    }

    // Fifty identical text items. Reloading the same data must emit neither modelReset nor
    // dataChanged. Pinning item i3 changes the sort, which the model handles with one reset that
    // puts i3 first.
    void aReloadThatChangesNothingRepaintsNothing()
    {
        HistoryScreenFixture f(*m_certificate);
        for (int i = 0; i < 50; ++i)
            f.history.items.append(f.item(QStringLiteral("i%1").arg(i), QStringLiteral("TEXT"), QStringLiteral("x")));
        HistoryScreen *screen = f.open();
        QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(screen->model(), &QAbstractItemModel::dataChanged);
        auto again = f.notifier.load();
        f.settle();
        QCOMPARE(resets.count() + changes.count(), 0);
        QCOMPARE(screen->shownArea(), QStringLiteral("list"));

        f.history.items[3] =
            f.item(QStringLiteral("i3"), QStringLiteral("TEXT"), QStringLiteral("x"), 3600, {}, {}, true);
        auto changed = f.notifier.load();
        f.settle();
        // The pinned item moves to the top: the order changed.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(screen->model()->row(0).item->id, QStringLiteral("i3"));
    }

    // The core reports two placeholders. "landed" already matches a history item, so only "coming"
    // gets a card, and its lower-case type still reads as an image. Each poll is driven by
    // advancing the fake clock one HistoryPoller period.
    void pollShowsPlaceholdersUntilTheirItemLands()
    {
        HistoryScreenFixture f(*m_certificate);
        f.history.items = {f.item(QStringLiteral("landed"), QStringLiteral("IMAGE"), QStringLiteral("a"))};
        f.core.placeholders = {{.itemId = QStringLiteral("landed"), .contentType = QStringLiteral("IMAGE")},
                               {.itemId = QStringLiteral("coming"), .contentType = QStringLiteral("image")}};
        HistoryScreen *screen = f.open();
        f.clock.advance(HistoryPoller::period);
        f.settle();
        QCOMPARE(screen->placeholderCards().size(), 1);
        QCOMPARE(screen->placeholderCards().first()->label(), QStringLiteral("Receiving image…"));

        // Once "coming" is in the history, the next poll drops its card.
        f.history.items.prepend(f.item(QStringLiteral("coming"), QStringLiteral("IMAGE"), QStringLiteral("b")));
        f.clock.advance(HistoryPoller::period);
        f.settle();
        QVERIFY(screen->placeholderCards().isEmpty());
    }

    // Encodes a 40×30 red PNG in memory and scripts the stub server to return it once. Two views
    // ask for the link while it loads and both get nullptr. Only one request and one fetch may
    // follow.
    void imageCacheFetchesEachLinkOnceAndOnlyWebLinks()
    {
        HistoryScreenFixture f(*m_certificate);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        f.server.script(QStringLiteral("/o/a.png"),
                        {StubReply{.status = 200, .body = png, .contentType = "image/png"}});
        const QString link = QStringLiteral("https://") + f.server.host() + QStringLiteral("/o/a.png");

        QCOMPARE(f.images.image(link), nullptr);
        QCOMPARE(f.images.image(link), nullptr); // a second view asking while it loads
        QTRY_COMPARE(f.images.status(link), ImageCache::Status::ready);
        QCOMPARE(f.images.image(link)->size(), QSize(40, 30));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/o/a.png")).size(), 1);
        QCOMPARE(f.images.fetchesStarted(), 1);

        // A link another device sent that names a local file is never read.
        const QString local = QStringLiteral("file:///etc/hostname");
        QCOMPARE(f.images.image(local), nullptr);
        QCOMPARE(f.images.status(local), ImageCache::Status::failed);
        QCOMPARE(f.images.fetchesStarted(), 1);
    }

    // With no transfers, three periods pass without showing the overlay or drawing it once. A
    // running transfer then shows it after one period.
    void overlayTakesNoRoomWithoutTransfers()
    {
        HistoryScreenFixture f(*m_certificate);
        HistoryScreen *screen = f.open();
        TransferOverlay *overlay = screen->overlay();
        f.clock.advance(TransferOverlay::period * 3);
        QVERIFY(overlay->isHidden());
        QCOMPARE(overlay->redraws(), 0);

        f.core.transfers = {{running(QStringLiteral("t"))}};
        f.clock.advance(TransferOverlay::period);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->redraws(), 1);
        const QRect body = overlay->parentWidget()->rect();
        // The overlay sits 12 px above the parent's bottom edge and 16 px from its left.
        // QRect::bottom() is top + height − 1 for both rects, so the 12 px is exact.
        QCOMPARE(overlay->geometry().bottom(), body.bottom() - 12);
        QCOMPARE(overlay->geometry().left(), 16);
        // A running transfer the core stops reporting keeps its line.
        f.clock.advance(TransferOverlay::period);
        QCOMPARE(overlay->rows().size(), 1);
    }
};

// QTEST_MAIN creates the application object and runs the private slots in declaration order, with
// initTestCase first.
QTEST_MAIN(TestHistoryScreen)
#include "test_history_screen.moc"
