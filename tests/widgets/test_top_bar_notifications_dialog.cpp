/*
 * Drives the bell's notification dialog with simulated clicks and keys, then checks the widgets,
 * the values in TopBarNotifications::session() and the requests a scripted server received. init()
 * builds a fresh environment with a top bar on a pushed page, and cleanup() drops it again. A
 * typical test scripts the server's reply and seeds the session first, then calls openFromBell(),
 * because the dialog is expected to show what the session held when it was opened. Deletions go on
 * through askToDelete(), which returns the confirmation question. The last test runs refresh and
 * delete against a separate backend process instead of scripted replies.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/session_utils.h"
#include "core/session/store_details.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/top_bar_environment.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/frame/top_bar.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// These paths are the keys of the scripted server: setReply() picks an answer by path, and
// countFor() counts the requests that arrived on it.
const QString kNotificationPath = QStringLiteral("/getBrivanaNotification/");
const QString kDraftStatusPath = QStringLiteral("/updatePurchaseDraftStatus/");

QJsonObject draft(const QString &id, const QString &invoice)
{
    return purchaseDraft(id, invoice);
}

// Keeps the stored order, so a comparison checks the order of the drafts as well as their
// presence. An entry without a string "draftID" gives an empty string and is not skipped.
QStringList draftIDs()
{
    QStringList ids;
    // std::as_const selects the const iterators; the non-const begin() of a QJsonArray may detach
    // and copy the shared data.
    for (const QJsonValue &d : std::as_const(TopBarNotifications::session().purchaseDrafts))
        ids << d.toObject().value(QStringLiteral("draftID")).toString();
    return ids;
}

// Looks only at the moment of the call. Tests that expect a flash after a server reply therefore
// poll it with qWaitFor.
bool flashShown(const QString &text)
{
    return visibleFlashTexts().contains(text);
}

QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The bell's dialog: its lines, the order page, opening and deleting drafts, the refresh.
class TestTopBarNotificationsDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TopBarEnvironment> m_env;
    // The page owns the bar through its layout. QPointer turns null when the bar is destroyed, so
    // no dangling pointer survives cleanup().
    QPointer<TopBar> m_bar;

    // Both accessors lend pointers that m_env owns; they are valid only between init() and
    // cleanup().
    AppFixture *fixture() const { return m_env->fixture.get(); }
    ScriptedServer *server() const { return m_env->server.get(); }

    // The dialog as the bell opens it.
    TopBarNotificationsDialog *openFromBell()
    {
        // QVERIFY expands to a bare return and cannot be used in a function that returns a value.
        // Failure is reported as nullptr instead, and the tests verify the pointer before using
        // it.
        QTest::mouseClick(m_bar->bellButton(), Qt::LeftButton);
        auto *dialog = openDialog<TopBarNotificationsDialog>(fixture()->window());
        // Keys go to it once it is the active window.
        if (!dialog || !QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 3000))
            return nullptr;
        return dialog;
    }

    // Clicks the close button of the given draft line and waits up to two seconds for the
    // confirmation. The line must be a valid index into draftLines(), since at() does no recovery.
    // Returns nullptr if no question appears.
    WarningDialog *askToDelete(TopBarNotificationsDialog *dialog, int line)
    {
        QTest::mouseClick(dialog->draftLines().at(line)->closeButton(), Qt::LeftButton);
        WarningDialog *question = nullptr;
        // The lambda stores the pointer while it polls, so the widget that ended the wait is the
        // one returned, without a second lookup.
        const bool opened = QTest::qWaitFor([&] { return (question = openDialog<WarningDialog>(dialog)) != nullptr; }, 2000);
        return opened ? question : nullptr;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row, so no row sees
    // the widgets of another.
    void init()
    {
        // Must come first: fixture() and server() dereference m_env.
        m_env = std::make_unique<TopBarEnvironment>();
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("session=abc"));
        // This ID reappears as "storeID=STR-9" in the URL that the order line opens.
        SessionContext::currentStoreID = QStringLiteral("STR-9");
        auto *page = fixture()->pushPage(QStringLiteral("Sell"));
        auto *column = new QVBoxLayout(page);
        m_bar = new TopBar(QStringLiteral("Sell"), false);
        // The layout already belongs to the page, so adding the bar also makes the page its parent
        // and owner.
        column->addWidget(m_bar);
        // The stretch takes the spare height and keeps the bar at the top of the page.
        column->addStretch(1);
        fixture()->window()->activateWindow();
        // Focus and key checks depend on an active window, so a window that never becomes active
        // fails here and not later with a misleading message.
        QVERIFY(QTest::qWaitForWindowActive(fixture()->window()));
    }
    // Runs even when a failed check returned early from the test, so the environment is released
    // in that case too.
    void cleanup() { m_env.reset(); }

    void linesFollowTheValues_data()
    {
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("by");
        QTest::addColumn<int>("draftCount");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("orderLine"); // empty: none
        // The only row that expects the empty label: both counts and the number of drafts have to
        // be zero for it.
        QTest::newRow("nothing") << qint64(0) << qint64(0) << 0 << true << QString();
        QTest::newRow("drafts only") << qint64(0) << qint64(0) << 2 << false << QString();
        // The order line shows the sum of both counts, 2 + 1 = 3. The text is compared exactly,
        // including the two spaces before the number.
        QTest::newRow("orders 2 and 1") << qint64(2) << qint64(1) << 0 << false << QStringLiteral("Filter Orders  3");
        QTest::newRow("orders and drafts") << qint64(0) << qint64(5) << 1 << false << QStringLiteral("Filter Orders  5");
    }
    void linesFollowTheValues()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, by);
        QFETCH(int, draftCount);
        QFETCH(bool, empty);
        QFETCH(QString, orderLine);
        TopBarNotifications::session().deliveryInCount = in;
        TopBarNotifications::session().deliveryByCount = by;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(draftCount);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        // The accessor returns null when the label is absent, so presence is checked before the
        // text is read.
        QCOMPARE(dialog->emptyLabel() != nullptr, empty);
        if (empty)
            QCOMPARE(dialog->emptyLabel()->text(), QStringLiteral("No new notifications"));
        // A missing order line is mapped to an empty string, which equals the QString() in the
        // rows that expect none. One comparison thus covers both absence and text.
        QCOMPARE(dialog->orderLine() ? dialog->orderLine()->text() : QString(), orderLine);
        QCOMPARE(dialog->draftLines().size(), draftCount);
        for (int i = 0; i < draftCount; ++i)
            QCOMPARE(dialog->draftLines().at(i)->text(),
                     QStringLiteral("Your purchase draft of invoiceNo. INV-%1 is ready for review").arg(i + 1));
        QCOMPARE(dialog->refreshButton()->toolTip(), QStringLiteral("Refresh"));
    }

    // A draft the role cannot open is neither listed nor counted on the bell.
    void draftsOnlyForARoleThatMayOpenThem_data()
    {
        QTest::addColumn<QJsonValue>("purchaseRole"); // undefined: the role map has no key
        QTest::addColumn<qint64>("orders");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("badge");
        QTest::newRow("purchases allowed") << QJsonValue(1) << qint64(0) << 2 << QStringLiteral("2");
        QTest::newRow("purchases not allowed") << QJsonValue(0) << qint64(0) << 0 << QString();
        QTest::newRow("no purchase key") << QJsonValue(QJsonValue::Undefined) << qint64(0) << 0 << QString();
        // Two drafts are stored in this row as well. The badge must read 3 and not 5, because
        // drafts hidden by the role are left out of the sum.
        QTest::newRow("orders stay") << QJsonValue(0) << qint64(3) << 0 << QStringLiteral("3");
    }
    void draftsOnlyForARoleThatMayOpenThem()
    {
        QFETCH(QJsonValue, purchaseRole);
        QFETCH(qint64, orders);
        QFETCH(int, lines);
        QFETCH(QString, badge);
        // Removing the key first lets the undefined row run with no entry at all, which is a
        // different case from an entry of 0.
        StoreDetails::uiComponentRoleControl.remove(QStringLiteral("purchase"));
        if (!purchaseRole.isUndefined())
            StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase"), purchaseRole);
        TopBarNotifications::session().deliveryInCount = orders;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        // The badge is checked before the dialog opens, so listeners have to be told here about
        // the values written directly into the session.
        SharedStates::get<TopBarController>()->notifyListeners();
        // isHidden() reports the badge's own state, whereas isVisible() would also depend on its
        // ancestors being shown.
        QCOMPARE(m_bar->badge()->isHidden(), badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(m_bar->badge()->text(), badge);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QCOMPARE(dialog->draftLines().size(), lines);
        // Emptiness is judged by what may be listed, not by what is stored: with purchases not
        // allowed and no orders, the label appears although the session holds two drafts.
        QCOMPARE(dialog->emptyLabel() != nullptr, orders == 0 && lines == 0);
        QCOMPARE(dialog->orderLine() != nullptr, orders > 0);
        dialog->reject();
    }

    void standsNearTheTopRightCorner()
    {
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(6);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        const QWidget *card = dialog->card();
        const QSize window = fixture()->window()->size();
        QVERIFY(card->width() <= TopBarNotificationsDialog::kMaxSide);
        QVERIFY(card->height() <= TopBarNotificationsDialog::kMaxSide);
        // The top margin is 5 percent of the window height; a height of 800 would put the card at
        // y = 40.
        QCOMPARE(card->y(), qRound(0.05 * window.height()));
        // QRect::right() is x + width - 1, so adding 1 gives the outer edge. In a window 1000 wide
        // that edge would lie at 950, leaving 5 percent free on the right.
        QCOMPARE(card->geometry().right() + 1, qRound(window.width() - 0.05 * window.width()));
    }

    void orderLineOpensTheStoresOrderPage_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("isProd");
        QTest::newRow("prod") << QStringLiteral("prod") << QStringLiteral("true");
        QTest::newRow("test") << QStringLiteral("test") << QStringLiteral("false");
    }
    void orderLineOpensTheStoresOrderPage()
    {
        QFETCH(QString, environment);
        QFETCH(QString, isProd);
        // The isProd value in the URL follows this header: "prod" gives true and "test" gives
        // false.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), environment);
        TopBarNotifications::session().deliveryInCount = 1;
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        // From the keyboard: the order line holds the focus when the dialog opens.
        QVERIFY(QTest::qWaitFor([&] { return dialog->orderLine()->hasFocus(); }, 2000));
        QTest::keyClick(dialog->orderLine(), Qt::Key_Return);
        // The fake platform service records the URL, so a size of one also shows that a single key
        // press did not open the page twice.
        QCOMPARE(m_env->platform.urls->opened.size(), 1);
        QCOMPARE(m_env->platform.urls->opened.first().toString(),
                 ApiConstants::onlineURL() + QStringLiteral("filter_orders/?isProd=") + isProd
                     + QStringLiteral("&storeID=STR-9"));
        // Opening the order page leaves the dialog open, unlike opening a draft.
        QVERIFY(dialog->isVisible());
    }

    void openingADraft_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("online, a click") << true << false;
        QTest::newRow("online, Enter") << true << true;
        QTest::newRow("offline") << false << false;
    }
    // Uses the second of two drafts, so that D-2 as the route argument proves the chosen line was
    // passed on and not simply the first one.
    void openingADraft()
    {
        QFETCH(bool, online);
        QFETCH(bool, byKey);
        m_env->platform.connectivity->online = online;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        if (byKey) {
            dialog->draftLines().at(1)->setFocus();
            QTest::keyClick(dialog->draftLines().at(1), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->draftLines().at(1), Qt::LeftButton);
        }
        // The dialog closes in both cases, online and offline, so this wait comes before the
        // branch.
        QVERIFY(QTest::qWaitFor([&] { return !openDialog<TopBarNotificationsDialog>(fixture()->window()); }, 2000));
        // Lets events that were queued while the dialog closed run before the navigator is
        // inspected.
        QTest::qWait(0);
        Navigator *nav = fixture()->navigator();
        if (online) {
            // Depth 2 is the "Sell" page pushed by init() plus the invoice page. Offline nothing
            // is pushed and the depth stays 1.
            QCOMPARE(nav->depth(), 2);
            QCOMPARE(Navigator::routeName(nav->currentPage()), QStringLiteral("PurchaseInvoiceMainView"));
            QCOMPARE(Navigator::routeArguments(nav->currentPage()), QVariantList{QStringLiteral("D-2")});
        } else {
            QCOMPARE(nav->depth(), 1);
            QVERIFY(flashShown(QStringLiteral("Go Online to use this feature.")));
        }
        // The draft stays listed either way.
        QCOMPARE(draftIDs(), (QStringList{QStringLiteral("D-1"), QStringLiteral("D-2")}));
        // Opening the dialog a second time shows that the failed attempt left the bell usable and
        // both lines in place.
        if (!online) {
            TopBarNotificationsDialog *again = openFromBell();
            QVERIFY(again);
            QCOMPARE(again->draftLines().size(), 2);
        }
    }

    void deleteNotConfirmedChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("click outside") << QStringLiteral("outside");
    }
    // Dismisses the question in three ways and expects the same outcome for each: no request, the
    // same drafts, and the notification dialog still open beneath.
    void deleteNotConfirmedChangesNothing()
    {
        QFETCH(QString, how);
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        WarningDialog *question = askToDelete(dialog, 0);
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("Delete Draft"));
        QCOMPARE(question->message(), QStringLiteral("Are you sure you want to delete this draft?"));
        QCOMPARE(question->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(question->proceedButton()->text(), QStringLiteral("Delete"));
        // For the outside case, the question widget reaches beyond its card, so a click at its own
        // corner (2, 2) misses the card and counts as outside.
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(question, Qt::Key_Escape);
        else
            QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(QTest::qWaitFor([&] { return !openDialog<WarningDialog>(dialog); }, 2000));
        // Gives a request sent by mistake time to reach the server; without the pause, the zero
        // count below could pass too early.
        QTest::qWait(50);
        QCOMPARE(server()->countFor(kDraftStatusPath), 0);
        QCOMPARE(draftIDs(), (QStringList{QStringLiteral("D-1"), QStringLiteral("D-2")}));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->draftLines().size(), 2);
    }

    // Shows that the draft is removed by identity and not by position. The user picks D-2 at index
    // 1, then the list becomes D-2, D-4, D-1. Removing index 1 would drop D-4; the expected
    // remainder is D-4, D-1.
    void confirmedDeleteDropsTheDraftWhereverItNowIs()
    {
        server()->setReply(kDraftStatusPath, {200, R"({"status":"closed"})"});
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(3);
        // Brings the badge up to date with the three seeded drafts, so that the later change from
        // 3 to 2 can be attributed to the deletion.
        SharedStates::get<TopBarController>()->notifyListeners();
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QCOMPARE(m_bar->badge()->text(), QStringLiteral("3"));
        // From the keyboard: Tab to the second line's close button, Enter, Enter on "Delete".
        dialog->draftLines().at(1)->setFocus();
        // Keys are sent to whichever widget holds the focus, as a real keyboard would do, so a
        // wrong tab order shows up in the comparison below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->draftLines().at(1)->closeButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        WarningDialog *question = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (question = openDialog<WarningDialog>(dialog)) != nullptr; }, 2000));
        // A periodic fetch replaces the list meanwhile: the chosen draft now stands first.
        TopBarNotifications::session().purchaseDrafts = QJsonArray{draft(QStringLiteral("D-2"), QStringLiteral("INV-2")),
                                                                   draft(QStringLiteral("D-4"), QStringLiteral("INV-4")),
                                                                   draft(QStringLiteral("D-1"), QStringLiteral("INV-1"))};
        // The focus has to reach "Delete" without help from the test, which is what lets a plain
        // Enter confirm.
        QVERIFY(QTest::qWaitFor([&] { return question->proceedButton()->hasFocus(); }, 2000));
        QTest::keyClick(question->proceedButton(), Qt::Key_Return);

        // The session list shrinks from three to two only after the reply was handled, so its size
        // serves as the signal that the deletion is finished.
        QVERIFY(QTest::qWaitFor([] { return TopBarNotifications::session().purchaseDrafts.size() == 2; }, 5000));
        QCOMPARE(draftIDs(), (QStringList{QStringLiteral("D-4"), QStringLiteral("D-1")}));
        QCOMPARE(server()->countFor(kDraftStatusPath), 1);
        const QJsonObject sent = QJsonDocument::fromJson(server()->requests().last().body).object();
        // The request body is the complete draft object, including the invoice number, and not
        // just the ID.
        QCOMPARE(sent, draft(QStringLiteral("D-2"), QStringLiteral("INV-2")));
        // Rebuilt in place, still open; the bar's badge follows.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->draftLines().size(), 2);
        QCOMPARE(dialog->draftLines().at(0)->text(), QStringLiteral("Your purchase draft of invoiceNo. INV-4 is ready for review"));
        QCOMPARE(m_bar->badge()->text(), QStringLiteral("2"));
    }

    // A draft may leave the list only after the server accepted the change; on a 500 both the
    // session and the lines stay as they were.
    void failedDeleteKeepsTheDraft()
    {
        server()->setReply(kDraftStatusPath, {500, R"({"message":"down"})"});
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        WarningDialog *question = askToDelete(dialog, 0);
        QVERIFY(question);
        QTest::mouseClick(question->proceedButton(), Qt::LeftButton);
        // The flash marks the end of the failed request. Checking the drafts before it would pass
        // even if the failure handling removed one.
        QVERIFY(QTest::qWaitFor([] { return flashShown(QStringLiteral("Failed to delete draft. Please try again.")); },
                                5000));
        QCOMPARE(draftIDs(), (QStringList{QStringLiteral("D-1"), QStringLiteral("D-2")}));
        QCOMPARE(dialog->draftLines().size(), 2);
    }

    void refreshWithoutDraftsEmptiesTheList()
    {
        // One count arrives as text and the other as a number; they must be stored as 2 and 1. The
        // reply has no "purchase_drafts", which clears the stored drafts instead of keeping them.
        server()->setReply(kNotificationPath, {200, bodyOf({{QStringLiteral("count_delivery_in"), QStringLiteral("2")},
                                                             {QStringLiteral("count_delivery_by"), 1},
                                                             {QStringLiteral("orderID"), QStringLiteral("ORD-7")}})});
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        // The order ID moves from ORD-6 to ORD-7, so the reply does announce a new order, and yet
        // a manual refresh must stay silent.
        TopBarNotifications::session().lastOnlineOrderID = QStringLiteral("ORD-6");
        SessionUtils::markSignedIn();
        // Attached before the dialog opens, so the zero expected at the end covers opening as well
        // as refreshing.
        QSignalSpy controllerNotified(SharedStates::get<TopBarController>(), &ChangeNotifier::changed);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        dialog->refreshButton()->setFocus();
        QTest::keyClick(dialog->refreshButton(), Qt::Key_Return);

        QVERIFY(QTest::qWaitFor([] { return flashShown(QStringLiteral("Notifications updated")); }, 5000));
        QCOMPARE(TopBarNotifications::session().deliveryInCount, 2);
        QCOMPARE(TopBarNotifications::session().deliveryByCount, 1);
        QCOMPARE(TopBarNotifications::session().lastOnlineOrderID, QStringLiteral("ORD-7"));
        QVERIFY(TopBarNotifications::session().purchaseDrafts.isEmpty());
        // Rebuilt in place; no sound and no word to the controller's listeners.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->draftLines().isEmpty());
        QCOMPARE(dialog->orderLine()->text(), QStringLiteral("Filter Orders  3"));
        // Rebuilding must not lose the keyboard position: the focus is still on the refresh button
        // that was pressed.
        QVERIFY(dialog->refreshButton()->hasFocus());
        QCOMPARE(m_env->platform.sound->plays, 0);
        QCOMPARE(controllerNotified.size(), 0);
        // The badge shows 2 + 1 = 3 although the controller notified nobody, so the bar is updated
        // by a route other than that signal.
        QCOMPARE(m_bar->badge()->text(), QStringLiteral("3"));
    }

    // A refresh that brings drafts into an empty dialog grows the card to show them.
    void refreshThatBringsDraftsGrowsTheCard()
    {
        QJsonArray drafts;
        for (int i = 1; i <= 3; ++i)
            drafts.append(QJsonObject{{QStringLiteral("draftID"), QStringLiteral("D-%1").arg(i)},
                                      {QStringLiteral("invoiceNo"), QStringLiteral("INV-%1").arg(i)}});
        server()->setReply(kNotificationPath, {200, bodyOf({{QStringLiteral("count_delivery_in"), 1},
                                                             {QStringLiteral("count_delivery_by"), 0},
                                                             {QStringLiteral("purchase_drafts"), drafts}})});
        SessionUtils::markSignedIn();
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QVERIFY(dialog->emptyLabel());
        // Height of the card with only the empty label, kept as the baseline for the growth check
        // below.
        const int emptyHeight = dialog->card()->height();
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return flashShown(QStringLiteral("Notifications updated")); }, 5000));
        QCOMPARE(dialog->draftLines().size(), 3);
        // Found by object name, so renaming that widget makes the lookup return null and the next
        // check fail.
        const QWidget *list = dialog->card()->findChild<QWidget *>(QStringLiteral("draftList"));
        QVERIFY(list);
        // Every line lies inside the card, the order line and the list not squeezed.
        QTRY_VERIFY(dialog->card()->height() > emptyHeight + 150);
        // Translates the list's origin into card coordinates; containment then proves that the
        // list is not cut off at any edge.
        const QRect inCard(list->mapTo(dialog->card(), QPoint(0, 0)), list->size());
        QVERIFY(dialog->card()->rect().contains(inCard));
        // A line squeezed by the layout would be lower than its size hint.
        QVERIFY(dialog->orderLine()->height() >= dialog->orderLine()->sizeHint().height());
        QVERIFY(dialog->card()->height() <= TopBarNotificationsDialog::kMaxSide);
    }

    void failedRefreshKeepsTheValues_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<qint64>("in");  // after the reply
        QTest::addColumn<bool>("logged"); // "Error refreshing notifications: "
        // Carries an ID that differs from the seeded D-1, so drafts taken over from a rejected
        // reply would be noticed.
        const QJsonArray newDrafts{draft(QStringLiteral("N-1"), QStringLiteral("INV-N"))};
        // Text is accepted for a count only if it is a whole number: "2" passes in the refresh
        // test above, while "2.5" is refused and the seeded 7 stays.
        QTest::newRow("fraction as text") << 200
                                          << QJsonObject{{QStringLiteral("count_delivery_in"), QStringLiteral("2.5")},
                                                         {QStringLiteral("count_delivery_by"), 1},
                                                         {QStringLiteral("purchase_drafts"), newDrafts}}
                                          << qint64(7) << true;
        QTest::newRow("not a number") << 200
                                      << QJsonObject{{QStringLiteral("count_delivery_in"), QStringLiteral("abc")},
                                                     {QStringLiteral("count_delivery_by"), 1}}
                                      << qint64(7) << true;
        // The counts are stored one after the other. The first goes from 7 to 4, then 1.5 is
        // refused, so the second stays 8 and the new drafts are not taken over.
        QTest::newRow("second count bad: the first stays stored")
            << 200
            << QJsonObject{{QStringLiteral("count_delivery_in"), 4},
                           {QStringLiteral("count_delivery_by"), 1.5},
                           {QStringLiteral("purchase_drafts"), newDrafts}}
            << qint64(4) << true;
        // A missing count is an error, in contrast to missing drafts, which simply mean an empty
        // list.
        QTest::newRow("count missing") << 200 << QJsonObject{{QStringLiteral("count_delivery_by"), 1}} << qint64(7)
                                       << true;
        // An HTTP error shows the same flash as a malformed reply but does not write the log line.
        QTest::newRow("server error") << 500 << QJsonObject{{QStringLiteral("message"), QStringLiteral("down")}}
                                      << qint64(7) << false;
    }
    void failedRefreshKeepsTheValues()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        QFETCH(qint64, in);
        QFETCH(bool, logged);
        server()->setReply(kNotificationPath, {status, bodyOf(reply)});
        TopBarNotifications::session().deliveryInCount = 7;
        TopBarNotifications::session().deliveryByCount = 8;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(1);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return flashShown(QStringLiteral("Failed to fetch notifications")); }, 5000));
        QCOMPARE(TopBarNotifications::session().deliveryInCount, in);
        QCOMPARE(TopBarNotifications::session().deliveryByCount, 8);
        QCOMPARE(draftIDs(), QStringList{QStringLiteral("D-1")});
        // Compared with the expected value in both directions, so the server error row also fails
        // if the line does get logged.
        QCOMPARE(logContains(QStringLiteral("Error refreshing notifications: ")), logged);
        QVERIFY(dialog->isVisible());
    }

    void tabReachesEveryLineAndEscCloses()
    {
        // One delivery makes the order line exist; without it, orderLine() would be null in the
        // wait below.
        TopBarNotifications::session().deliveryByCount = 1;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(2);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->orderLine()->hasFocus(); }, 2000));
        // The focus starts on the order line, so six Tab presses go through both drafts with their
        // close buttons and the refresh button, then wrap around to the start.
        const QList<QWidget *> order{dialog->draftLines().at(0), dialog->draftLines().at(0)->closeButton(),
                                     dialog->draftLines().at(1), dialog->draftLines().at(1)->closeButton(),
                                     dialog->refreshButton(), dialog->orderLine()};
        for (QWidget *expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !openDialog<TopBarNotificationsDialog>(fixture()->window()); }, 2000));
    }

    void clickOutsideCloses()
    {
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(1);
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        // A click on the card itself keeps it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().topLeft() + QPoint(4, 4));
        QVERIFY(dialog->isVisible());
        // The card stands at the top right, so a point near the bottom left corner of the dialog
        // lies outside it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, dialog->height() - 10));
        QVERIFY(QTest::qWaitFor([&] { return !openDialog<TopBarNotificationsDialog>(fixture()->window()); }, 2000));
        QCOMPARE(draftIDs(), QStringList{QStringLiteral("D-1")});
    }

    // Checks refresh and delete end to end. Expected values are taken relative to the first
    // refresh, because the drafts come from the backend and not from the test. At least two are
    // needed at the start, or the second refresh would have none left to show.
    void againstTheStandIn()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        QVERIFY(useStandInSession(backend));
        SessionUtils::markSignedIn();
        TopBarNotificationsDialog *dialog = openFromBell();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return flashShown(QStringLiteral("Notifications updated")); }, 10000));
        const QStringList before = draftIDs();
        QVERIFY(!before.isEmpty());
        QCOMPARE(dialog->draftLines().size(), before.size());

        WarningDialog *question = askToDelete(dialog, 0);
        QVERIFY(question);
        QTest::mouseClick(question->proceedButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return draftIDs().size() == before.size() - 1; }, 10000));
        QVERIFY(!draftIDs().contains(before.first()));

        // The server forgot it too: a second refresh fills the list again, without it.
        TopBarNotifications::session().purchaseDrafts = QJsonArray();
        // The session list was emptied directly, so the dialog is rebuilt by hand to match it
        // before the refresh.
        dialog->rebuild();
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        // Polls the list and not the flash, since the text of the first refresh might still be on
        // screen and end the wait too early.
        QVERIFY(QTest::qWaitFor([&] { return !TopBarNotifications::session().purchaseDrafts.isEmpty(); }, 10000));
        // Dropping the first ID from the earlier list gives the expected rest in unchanged order,
        // so 3 drafts would leave the last 2.
        QCOMPARE(draftIDs(), before.mid(1));
        QCOMPARE(dialog->draftLines().size(), before.size() - 1);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the .moc include below is required;
// without it the program does not link.
QTEST_MAIN(TestTopBarNotificationsDialog)
#include "test_top_bar_notifications_dialog.moc"
