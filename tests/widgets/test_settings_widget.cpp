#include "core/controllers/top_bar_controller.h"
#include "core/models/shortcut_catalogue.h"
#include "core/network/api_constants.h"
#include "core/platform/start_at_sign_in.h"
#include "core/session/log_mail_settings.h"
#include "core/session/session_providers.h"
#include "core/session/signed_in_user_state.h"
#include "core/session/user_profile_image.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/png_base64.h"
#include "support/scripted_server.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/frame/settings_widget.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// The same two paths script the server's replies and count the requests made, so a reply and its
// count cannot drift apart.
const QString kUserPath = QStringLiteral("/getUserDataBasedOnUserID/");
const QString kConfigPath = QStringLiteral("/getBrivanaConfig/");

// A registration kept in memory, recording what was asked of it.
class FakeStartAtSignIn : public StartAtSignIn {
public:
    QString registeredPath(const QString &) const override { return path; }
    // On only when the registered path is exactly the one asked about. A registration pointing at
    // another executable therefore reads as off.
    bool isEnabled(const QString &, const QString &executablePath) const override
    {
        return !path.isEmpty() && path == executablePath;
    }
    // Replaces whatever was registered and logs only the application name; tests check the path
    // separately.
    bool enable(const QString &appName, const QString &executablePath) override
    {
        calls << QStringLiteral("enable ") + appName;
        path = executablePath;
        return true;
    }
    bool disable(const QString &appName) override
    {
        calls << QStringLiteral("disable ") + appName;
        path.clear();
        return true;
    }
    // The whole registration: empty means none. Tests also write it directly to stage one that
    // existed before the panel opened.
    QString path;
    QStringList calls;
};

// Reports failure for any address, which takes the panel down its branch for a link that could not
// be opened.
class RefusingUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &) override { return false; }
};

// The shortcut template as the page sees it.
QList<QPair<QString, QList<ShortcutListEntry>>> &catalogue()
{
    // One list for the whole process. The lookups read it when they are called, so a test can
    // assign a new catalogue without installing them again.
    static QList<QPair<QString, QList<ShortcutListEntry>>> modules;
    return modules;
}

// Builds predictable names: useCatalogue(3, 2) gives module_0 to module_2, each with two entries,
// the last being "Action 2.1" on "Ctrl+1". The old content is cleared first, so calls do not add
// up.
void useCatalogue(int modules, int entriesEach)
{
    catalogue().clear();
    for (int m = 0; m < modules; ++m) {
        QList<ShortcutListEntry> entries;
        for (int e = 0; e < entriesEach; ++e)
            entries.append({QStringLiteral("Action %1.%2").arg(m).arg(e), QStringLiteral("Ctrl+%1").arg(e)});
        catalogue().append({QStringLiteral("module_%1").arg(m), entries});
    }
    // Neither lambda captures anything; both go through catalogue() on each call and so see its
    // present content.
    ShortcutCatalogue::setLookups(
        [] {
            QStringList names;
            for (const auto &module : std::as_const(catalogue()))
                names << module.first;
            return names;
        },
        [](const QString &name) {
            for (const auto &module : std::as_const(catalogue()))
                if (module.first == name)
                    return module.second;
            // An unknown module gives an empty list, not a failure.
            return QList<ShortcutListEntry>();
        });
}

QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Tests share this one object, so whatever differs between them is rebuilt in init and dropped in
// cleanup.
class TestSettingsWidget : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    FakePlatform m_platform;
    // Not owned: the unique_ptr is handed to StartAtSignIn, and this pointer is good only until
    // cleanup clears that instance.
    FakeStartAtSignIn *m_start = nullptr;
    // Belongs to the fixture's window and is replaced by init. Panels are made as its children, so
    // tests seldom delete one themselves.
    QWidget *m_page = nullptr;

    UserData &user() { return SharedStates::get<SignedInUserState>()->userData; }
    SettingProvider *provider() { return SharedStates::get<SettingProvider>(); }

    // The flag must be set before the notification, because listeners read it when they are told.
    void setShown(bool on)
    {
        provider()->showSettingsPage = on;
        provider()->notifyListeners();
    }

    // A page on screen with the panel open, placed as the scaffold places it.
    SettingsWidget *openPanel()
    {
        // Does not wait for layout, so tests that need sizes or scroll ranges wait for them. It
        // may be called twice in one test, which puts a second panel on the same page.
        auto *widget = new SettingsWidget(m_page);
        widget->setGeometry(SettingsWidget::panelGeometry(m_fixture->window()->size()));
        setShown(true);
        return widget;
    }

    // A position above 0 shows that the group has been placed, so this suits only groups after the
    // first, which may rightly stay at 0. The list must also overflow, as otherwise its maximum
    // stays 0 and the wait gives up after 3 seconds.
    static bool waitForLayout(SettingsWidget *widget, const QString &module)
    {
        return QTest::qWaitFor(
            [&] {
                QWidget *group = widget->moduleGroup(module);
                return group && group->isVisible() && group->y() > 0
                       && widget->contentScrollController()->maximum() > 0;
            },
            3000);
    }

    // Gives nullptr when no button has that object name.
    static QAbstractButton *button(SettingsWidget *widget, const QString &name)
    {
        return widget->findChild<QAbstractButton *>(name);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        m_platform = FakePlatform::install();
        auto start = std::make_unique<FakeStartAtSignIn>();
        // Taken before the move, because start is empty afterwards.
        m_start = start.get();
        StartAtSignIn::setInstance(std::move(start));
        m_server = std::make_unique<ScriptedServer>();
        // The server must exist first, since its address is known only then, and the panel's
        // requests must find it already set.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kConfigPath, {200, bodyOf({{"mailID", "logs@x"}, {"appPassKey", "p"}, {"recieverMailID", "to@x"}})});
        // The roles lie beside "result", not inside it, so the panel has to join the two parts to
        // show both name and roles.
        m_server->setReply(kUserPath,
                           {200, bodyOf({{"result", QJsonObject{{"userID", "USR-1"}, {"firstName", "Asha"}, {"lastName", "Rao"}}},
                                         {"roles", QJsonArray{"Owner", "Store Manager"}}})});
        LogMailSettings::resetForTesting();
        TopBarValues::resetForTesting();
        UserProfile::userProfileImage.clear();
        // Empties the list but also installs the lookups, so a test may fill the catalogue
        // afterwards in whichever way it likes.
        useCatalogue(0, 0);
    }
    void cleanup()
    {
        // Widgets go first, while the server and the registration they may still use are alive.
        m_fixture.reset();
        m_server.reset();
        StartAtSignIn::setInstance(nullptr);
        LogMailSettings::resetForTesting();
        TopBarValues::resetForTesting();
        UserProfile::userProfileImage.clear();
        ShortcutCatalogue::setLookups(nullptr, nullptr);
    }

    void placementFollowsTheWindow()
    {
        // Both rows follow the same proportions: left 2.5%, top 44%, width 31% and height 50% of
        // the window. For 1000 by 800 that is 25, 352, 310 and 400.
        QCOMPARE(SettingsWidget::panelGeometry(QSizeF(1000, 800)), QRect(25, 352, 310, 400));
        QCOMPARE(SettingsWidget::panelGeometry(QSizeF(2000, 1000)), QRect(50, 440, 620, 500));
    }

    void hiddenWhileTheFlagIsOff()
    {
        auto *widget = new SettingsWidget(m_page);
        QVERIFY(!widget->isVisible());
        // Visibility is checked straight after the notification, without waiting, so the panel has
        // to react within the call.
        setShown(true);
        QVERIFY(widget->isVisible());
        setShown(false);
        QVERIFY(!widget->isVisible());
        QVERIFY(widget->parentWidget() == m_page); // hidden, still mounted
    }

    void navigationShowsOneSection()
    {
        SettingsWidget *widget = openPanel();
        QCOMPARE(widget->section(), SettingsWidget::Section::General);
        // Each pair is a navigation entry and a text that must be visible in its section. General
        // comes last because the panel opens on it, and only coming back from another section
        // makes that click a real change.
        const QList<QPair<QString, QString>> clicks{{"Account", "Account Information"},
                                                    {"Shortcuts", "Shortcuts"},
                                                    {"Refresh Settings", "Refresh Settings"},
                                                    {"Help", "Contact Support"},
                                                    {"Notifications", "Keep default setting"},
                                                    {"General", "Start Brivana at Log-in"}};
        for (const auto &[entry, text] : clicks) {
            QAbstractButton *nav = button(widget, QStringLiteral("settingsNav_") + entry);
            QVERIFY(nav);
            QTest::mouseClick(nav, Qt::LeftButton);
            QCOMPARE(SettingsWidget::sectionTitle(widget->section()), entry);
            // Labels of hidden sections stay in the widget tree, so text alone proves nothing;
            // visibility is what counts. The same text may show more than once, hence at least one
            // and not exactly one.
            int shown = 0;
            for (QLabel *label : widget->findChildren<QLabel *>())
                shown += label->text() == text && label->isVisible() ? 1 : 0;
            QVERIFY2(shown >= 1, qPrintable(entry));
            // The highlight is read from the style sheet: the clicked entry has the selected
            // colour, and the other entries must all have gone back to the plain one.
            QVERIFY(nav->styleSheet().contains(QStringLiteral("#c5e0b4")));
            for (QAbstractButton *other : widget->findChildren<QAbstractButton *>())
                if (other != nav && other->objectName().startsWith(QStringLiteral("settingsNav_")))
                    QVERIFY(other->styleSheet().contains(QStringLiteral("#f2f8ee")));
        }
    }

    void loadsRunAtMostOnceEach_data()
    {
        QTest::addColumn<QString>("userID");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("mailID");
        QTest::addColumn<int>("userRequests");
        QTest::addColumn<int>("mailRequests");
        // A user request is expected only with an ID whose record is not yet loaded, a mail
        // request only while mailID is empty.
        QTest::newRow("no user, no mail") << QString() << false << QString() << 0 << 1;
        QTest::newRow("loaded user") << QStringLiteral("USR-1") << true << QString() << 0 << 1;
        QTest::newRow("user to load") << QStringLiteral("USR-1") << false << QString() << 1 << 1;
        QTest::newRow("mail already filled") << QStringLiteral("USR-1") << false << QStringLiteral("m@x") << 1 << 0;
    }
    void loadsRunAtMostOnceEach()
    {
        QFETCH(QString, userID);
        QFETCH(bool, loaded);
        QFETCH(QString, mailID);
        QFETCH(int, userRequests);
        QFETCH(int, mailRequests);
        // Set before the panel opens, because these values decide which loads it starts.
        user().userID = userID;
        user().isLoaded = loaded;
        LogMailSettings::mailID = mailID;
        SettingsWidget *widget = openPanel();
        // Redraws and section changes start nothing further.
        widget->buildView();
        widget->showSection(SettingsWidget::Section::Account);
        // The expected loads arrive (a busy machine may take a while), then nothing more.
        QTRY_COMPARE(m_server->countFor(kUserPath), userRequests);
        QTRY_COMPARE(m_server->countFor(kConfigPath), mailRequests);
        // QTRY_COMPARE stops at the first match, so an expected 0 passes immediately. Only this
        // pause followed by a second count can catch a surplus or late request.
        QTest::qWait(300);
        QCOMPARE(m_server->countFor(kUserPath), userRequests);
        QCOMPARE(m_server->countFor(kConfigPath), mailRequests);
        if (userRequests) {
            // The page shows what arrived without anyone notifying.
            QTRY_COMPARE(widget->findChild<QLabel *>("settingsUserName")->text(), QStringLiteral("Asha Rao"));
            QCOMPARE(widget->findChild<QLabel *>("settingsUserRoles")->text(), QStringLiteral("Owner, Store Manager"));
            // A new page state finds the record loaded and asks no more.
            delete widget;
            // The first panel was deleted, so the count staying at 1 comes from the shared user
            // record being marked as loaded, not from anything the old panel remembered.
            openPanel();
            QTest::qWait(200);
            QCOMPARE(m_server->countFor(kUserPath), 1);
        }
        if (mailRequests) {
            QTRY_COMPARE(LogMailSettings::mailID, QStringLiteral("logs@x"));
            // The reply has filled mailID by now, so a further panel has no reason to ask again.
            openPanel();
            QTest::qWait(200);
            QCOMPARE(m_server->countFor(kConfigPath), 1);
        }
    }

    void startAtLoginOnThenOff()
    {
        SettingsWidget *widget = openPanel();
        auto *toggle = button(widget, QStringLiteral("settingsStartAtLogin"));
        QVERIFY(toggle);
        QVERIFY(!widget->startAtLogin);
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(widget->startAtLogin);
        QVERIFY(toggle->isChecked());
        // The switch changes at once, but the registration may be written later, so only the
        // latter is waited for.
        QTRY_COMPARE(m_start->path, QCoreApplication::applicationFilePath());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!widget->startAtLogin);
        QTRY_VERIFY(m_start->path.isEmpty());
        // Comparing the whole list pins the order and shows that each click made exactly one call.
        QCOMPARE(m_start->calls, (QStringList{QStringLiteral("enable ") + QCoreApplication::applicationName(),
                                              QStringLiteral("disable ") + QCoreApplication::applicationName()}));
    }

    void theSwitchShowsAnExistingRegistration()
    {
        // Must equal the running executable's path, since that is what isEnabled compares, and
        // must be set before the panel reads it on opening.
        m_start->path = QCoreApplication::applicationFilePath();
        SettingsWidget *widget = openPanel();
        QVERIFY(widget->startAtLogin);
        QVERIFY(button(widget, QStringLiteral("settingsStartAtLogin"))->isChecked());
        // One click turns the existing registration off rather than writing it again.
        QTest::mouseClick(button(widget, QStringLiteral("settingsStartAtLogin")), Qt::LeftButton);
        QTRY_VERIFY(m_start->path.isEmpty());
        // The single entry is the disable; writing the registration again first would have made
        // two.
        QCOMPARE(m_start->calls.size(), 1);
    }

    // Relies on the empty catalogue from init. The tab arrows and the list must give way to the
    // note, not merely stand empty beside it.
    void noModulesShowsTheNote()
    {
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QVERIFY(widget->findChild<QLabel *>("settingsNoShortcuts")->isVisible());
        QVERIFY(!button(widget, QStringLiteral("settingsTabsLeft"))->isVisible());
        QVERIFY(!widget->findChild<QWidget *>("settingsShortcutList")->isVisible());
    }

    void activeModuleFallsBackToTheFirst()
    {
        useCatalogue(3, 2);
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QCOMPARE(widget->highlightedModule(), QStringLiteral("module_0"));
        // highlightedModule answers at once by falling back to the first module, while the stored
        // activeModule may catch up later, hence the wait.
        QTRY_COMPARE(widget->activeModule, QStringLiteral("module_0"));
        // Stages a selection whose module has left the catalogue. The tabs must follow the
        // fallback and not the stored name, or none would look selected.
        widget->activeModule = QStringLiteral("module_gone");
        widget->buildView();
        QCOMPARE(widget->highlightedModule(), QStringLiteral("module_0"));
        QVERIFY(button(widget, QStringLiteral("settingsTab_module_0"))->property("selected").toBool());
        QVERIFY(!button(widget, QStringLiteral("settingsTab_module_1"))->property("selected").toBool());
        QVERIFY(!widget->findChild<QLabel *>("settingsNoShortcuts")->isVisible());
    }

    void labelsAndChips()
    {
        // Replaces the catalogue directly; the lookups installed by init pick it up when the panel
        // asks.
        catalogue() = {{QStringLiteral("global_navigation"), {{QStringLiteral("Open sales"), QStringLiteral("Alt+S")}}}};
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QCOMPARE(SettingsWidget::moduleLabel(QStringLiteral("global_navigation")), QStringLiteral("GLOBAL NAVIGATION"));
        QCOMPARE(button(widget, QStringLiteral("settingsTab_global_navigation"))->text(), QStringLiteral("GLOBAL NAVIGATION"));
        auto *chip = widget->findChild<QLabel *>("settingsKeyChip");
        QVERIFY(chip);
        QCOMPARE(chip->text(), QStringLiteral("Alt+S"));
        QCOMPARE(chip->font().families().first(), QStringLiteral("Consolas"));
        // Checks the list of requested families, not the font finally used, so the result does not
        // depend on what is installed.
        QVERIFY(chip->font().families().size() > 1); // a monospaced fallback where Consolas is missing
    }

    void arrowsClampAndWaitForLayout()
    {
        useCatalogue(12, 1);
        // Before the strip is laid out nothing moves.
        auto *widget = new SettingsWidget(m_page);
        // Called directly because the panel is still hidden and has no arrow to click. Without a
        // laid-out strip there is no range to move in, so the animation must not even start.
        widget->_scrollModuleTabs(true);
        QCOMPARE(widget->tabAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(widget->tabScrollController()->value(), 0);

        widget->setGeometry(SettingsWidget::panelGeometry(m_fixture->window()->size()));
        setShown(true);
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QScrollBar *bar = widget->tabScrollController();
        // Waits until the strip overflows by enough to leave the arrows room to move.
        QTRY_VERIFY(bar->maximum() > 300);
        QTest::mouseClick(button(widget, QStringLiteral("settingsTabsRight")), Qt::LeftButton);
        // The end value is read while the animation is still under way, so it shows the target and
        // not where the strip happens to be.
        QCOMPARE(widget->tabAnimation()->endValue().toInt(), SettingsWidget::kTabStep);
        QCOMPARE(widget->tabAnimation()->duration(), SettingsWidget::kAnimationMs);
        QCOMPARE(widget->tabAnimation()->easingCurve().type(), QEasingCurve::InOutCubic);
        QTRY_COMPARE(bar->value(), SettingsWidget::kTabStep);
        QTest::mouseClick(button(widget, QStringLiteral("settingsTabsLeft")), Qt::LeftButton);
        // The second click comes before the first scroll has finished. Another full step would aim
        // below 0, so the target has to be held at 0.
        QTest::mouseClick(button(widget, QStringLiteral("settingsTabsLeft")), Qt::LeftButton);
        QCOMPARE(widget->tabAnimation()->endValue().toInt(), 0);
        QTRY_COMPARE(bar->value(), 0);
        // An animation still running would overwrite the value set by hand on the next line.
        QTRY_COMPARE(widget->tabAnimation()->state(), QAbstractAnimation::Stopped);
        // Leaves 10 pixels to go, less than a step, so the right arrow must stop at the maximum.
        bar->setValue(bar->maximum() - 10);
        QTest::mouseClick(button(widget, QStringLiteral("settingsTabsRight")), Qt::LeftButton);
        QCOMPARE(widget->tabAnimation()->endValue().toInt(), bar->maximum());
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // Where the third group's top lies below the list's top when the user stops scrolling.
    void scrollingSelectsTheGroupNearTheTop_data()
    {
        // The rows bracket the limit: a group 50 pixels below the top is still selected, one 60
        // below is not, and the group before it stays selected.
        QTest::addColumn<int>("thirdBelowTop");
        QTest::addColumn<QString>("selected");
        QTest::newRow("40 below: third") << 40 << QStringLiteral("module_2");
        QTest::newRow("50 below: third") << 50 << QStringLiteral("module_2");
        QTest::newRow("60 below: second stays") << 60 << QStringLiteral("module_1");
        QTest::newRow("at the top: third") << 0 << QStringLiteral("module_2");
    }
    void scrollingSelectsTheGroupNearTheTop()
    {
        QFETCH(int, thirdBelowTop);
        QFETCH(QString, selected);
        useCatalogue(6, 4);
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QVERIFY(waitForLayout(widget, QStringLiteral("module_2")));
        // Lets the initial selection settle, so that it cannot arrive after the scrolling below
        // and replace its result.
        QTRY_COMPARE(widget->activeModule, QStringLiteral("module_0"));
        QScrollBar *list = widget->contentScrollController();
        // Makes the second group active first, which gives the row at 60 a selection to keep. The
        // selection must change within setValue itself, as nothing is waited for.
        list->setValue(widget->moduleGroup(QStringLiteral("module_1"))->y());
        QCOMPARE(widget->activeModule, QStringLiteral("module_1"));

        const int third = widget->moduleGroup(QStringLiteral("module_2"))->y();
        // A scroll bar silently clamps values beyond its range, and the row would then test a
        // different distance from the one it names.
        QVERIFY(third - thirdBelowTop <= list->maximum());
        list->setValue(third - thirdBelowTop);
        QCOMPARE(widget->activeModule, selected);
        QVERIFY(button(widget, QStringLiteral("settingsTab_") + selected)->property("selected").toBool());
        if (selected == QStringLiteral("module_2")) {
            // Its tab is centred: 2 × 120 + 16 − half the strip + 60, clamped.
            QScrollBar *tabs = widget->tabScrollController();
            const int viewport = widget->findChild<QWidget *>("settingsTabStrip")->width();
            // The sum is 316 less half the strip. A strip 300 wide gives 166, while one 700 wide
            // gives -34 and is held at 0; the scroll bar's maximum is the upper limit.
            const int expected = std::clamp(2 * 120 + 16 - viewport / 2 + 60, 0, tabs->maximum());
            QTRY_COMPARE(tabs->value(), expected);
        }
    }

    void aTabClickScrollsOnlyTheListWithoutFlicker()
    {
        useCatalogue(6, 4);
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Shortcuts);
        QVERIFY(waitForLayout(widget, QStringLiteral("module_5")));
        QTRY_COMPARE(widget->activeModule, QStringLiteral("module_0"));
        QScrollBar *tabs = widget->tabScrollController();
        // A position that is neither the start nor a likely centring target, so any movement of
        // the strip by the tab click shows up at the end.
        tabs->setValue(37);
        QScrollBar *list = widget->contentScrollController();
        QStringList seen;
        // Records the selection at each scroll step. Qt calls slots in the order they were
        // connected, so this one runs after handlers that the panel connected earlier.
        connect(list, &QScrollBar::valueChanged, widget, [&] { seen << widget->activeModule; });

        QTest::mouseClick(button(widget, QStringLiteral("settingsTab_module_4")), Qt::LeftButton);
        QCOMPARE(widget->activeModule, QStringLiteral("module_4"));
        // Marks the list's movement as the panel's own. While it is set, passing over other groups
        // must not change the selection.
        QVERIFY(widget->isProgrammaticScroll);
        QVERIFY(button(widget, QStringLiteral("settingsTab_module_4"))->property("selected").toBool());
        // A group near the end cannot reach the top: with its top at 900 and a maximum of 700, the
        // list stops at 700. The clicked module must stay selected even then.
        const int target = std::min(widget->moduleGroup(QStringLiteral("module_4"))->y(), list->maximum());
        QCOMPARE(widget->contentAnimation()->endValue().toInt(), target);
        QTRY_VERIFY(!widget->isProgrammaticScroll);
        QCOMPARE(list->value(), target);
        // Without at least one recorded step the next comparison would hold trivially as 0 equals
        // 0.
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.count(QStringLiteral("module_4")), seen.size());
        QCOMPARE(widget->activeModule, QStringLiteral("module_4"));
        QCOMPARE(tabs->value(), 37);
    }

    void aTabClickWithoutAListSelectsAtOnce()
    {
        useCatalogue(3, 1);
        // With no layout there is nothing to scroll to, so the selection must be made directly.
        // Were isProgrammaticScroll set here, no animation would end to clear it.
        auto *widget = new SettingsWidget(m_page); // never shown
        widget->selectModuleTab(QStringLiteral("module_2"));
        QCOMPARE(widget->activeModule, QStringLiteral("module_2"));
        QVERIFY(!widget->isProgrammaticScroll);
    }

    void updateFollowsTheDownloadAddress()
    {
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Help);
        auto *update = widget->findChild<RaisedButton *>("settingsUpdate");
        // init has cleared the address, so there is nothing to download yet. Reporting an error
        // does not depend on it and stays enabled.
        QVERIFY(!update->isEnabled());
        QVERIFY(widget->findChild<RaisedButton *>("settingsReportError")->isEnabled());
        TopBarValues::updateDownloadUrl = QStringLiteral("http://127.0.0.1/new.exe");
        // The address is a plain static that announces nothing, so the button changes only on a
        // redraw.
        widget->buildView();
        QVERIFY(update->isEnabled());
        // Sets only the flag that the button is drawn from; no download is started.
        widget->isDownloading = true;
        widget->buildView();
        QVERIFY(update->isLoading());
        QCOMPARE(widget->findChild<QLabel *>("settingsVersion")->text(), ApiConstants::applicationName());
        // The comparison above ties the label to its source and this one pins the text, so
        // changing the application name or version means changing this line too.
        QCOMPARE(widget->findChild<QLabel *>("settingsVersion")->text(), QStringLiteral("BRIVANA_WEB_APP:17.5.0"));
    }

    void refreshShowsItsProgress()
    {
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::RefreshSettings);
        auto *refresh = widget->findChild<RaisedButton *>("settingsRefreshNow");
        auto *status = widget->findChild<QLabel *>("settingsRefreshStatus");
        QVERIFY(!refresh->isLoading());
        QVERIFY(!status->isVisible());
        // Stages the state of a running refresh through the public fields, so the drawing is
        // tested without any refresh taking place.
        widget->isRefreshing = true;
        widget->refreshStatus = QStringLiteral("Refreshing...");
        widget->buildView();
        QVERIFY(refresh->isLoading());
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("Refreshing..."));
    }

    void accountShowsTheUser_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("showsImage");
        QTest::addColumn<QString>("rolesLine");
        QTest::newRow("no image, no roles") << QString() << QStringList() << false << QString();
        QTest::newRow("image and roles") << pngBase64() << QStringList{"Owner", "Cashier"} << true
                                         << QStringLiteral("Owner, Cashier");
        // Here the image is filled in but expected not to show, so the avatar cannot decide by the
        // string being non-empty; it has to find out whether an image loads from it.
        QTest::newRow("text not an image") << QStringLiteral("bm90IGFuIGltYWdl") << QStringList{"Owner"} << false
                                           << QStringLiteral("Owner");
    }
    void accountShowsTheUser()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, roles);
        QFETCH(bool, showsImage);
        QFETCH(QString, rolesLine);
        // The picture lives apart from the user record, in a static, and is set before the panel
        // opens along with the names and roles.
        UserProfile::userProfileImage = image;
        user().firstName = QStringLiteral("Asha");
        user().lastName = QStringLiteral("Rao");
        user().roles = roles;
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Account);
        QCOMPARE(widget->avatarShowsImage(), showsImage);
        QCOMPARE(widget->findChild<QLabel *>("settingsUserName")->text(), QStringLiteral("Asha Rao"));
        QCOMPARE(widget->findChild<QLabel *>("settingsUserRoles")->text(), rolesLine);
    }

    void theMailLink()
    {
        SettingsWidget *widget = openPanel();
        widget->showSection(SettingsWidget::Section::Help);
        QTest::mouseClick(button(widget, QStringLiteral("settingsSupportEmail")), Qt::LeftButton);
        QCOMPARE(m_platform.urls->opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:") + SettingsWidget::supportEmail())}));
        // A link that opened leaves no message, which also makes sure that the bar found below
        // comes from the second click.
        QVERIFY(!FlashBar::current(m_fixture->window()));

        // Swapped while the panel is open, so the launcher has to be looked up at the click and
        // not kept from when the panel was built.
        PlatformServices::setUrls(std::make_unique<RefusingUrlLauncher>());
        QTest::mouseClick(button(widget, QStringLiteral("settingsSupportEmail")), Qt::LeftButton);
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->kind(), FlashBar::Kind::Warning);
        QCOMPARE(bar->text(), QStringLiteral("Could not launch email app"));
    }

    void supportContactsAreSettings()
    {
        // Set before the panel opens, because the contact texts are checked without a redraw.
        qputenv("BRIVANA_SUPPORT_EMAIL", "help@store.example");
        qputenv("BRIVANA_SUPPORT_PHONE", "+91 99999 00000");
        SettingsWidget *widget = openPanel();
        QCOMPARE(button(widget, QStringLiteral("settingsSupportEmail"))->text(), QStringLiteral("help@store.example"));
        QCOMPARE(widget->findChild<QLabel *>("settingsSupportPhone")->text(), QStringLiteral("+91 99999 00000"));
        qunsetenv("BRIVANA_SUPPORT_EMAIL");
        qunsetenv("BRIVANA_SUPPORT_PHONE");
        // With both variables unset the built-in contacts take over; the test asks only that they
        // are not empty, so they can change freely.
        QVERIFY(!SettingsWidget::supportEmail().isEmpty());
        QVERIFY(!SettingsWidget::supportPhone().isEmpty());
    }

    void logoutAsksTheServer()
    {
        SettingsWidget *widget = openPanel();
        QTest::mouseClick(button(widget, QStringLiteral("settingsLogout")), Qt::LeftButton);
        // Only the request is checked, and it is waited for because it travels after the click has
        // returned.
        QTRY_COMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
    }

    void neverTakesFocus()
    {
        useCatalogue(3, 2);
        // The layout holds only the two fields. The panel is placed over the page by its geometry,
        // so it covers the fields without pushing them about.
        auto *layout = new QVBoxLayout(m_page);
        auto *first = new QLineEdit(m_page);
        auto *second = new QLineEdit(m_page);
        layout->addWidget(first);
        layout->addWidget(second);
        SettingsWidget *widget = openPanel();
        widget->raise();
        // The children are checked again after each change of section, since a control may be
        // built only when its section is shown.
        for (SettingsWidget::Section s : {SettingsWidget::Section::Shortcuts, SettingsWidget::Section::Help}) {
            widget->showSection(s);
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            for (QWidget *child : widget->findChildren<QWidget *>())
                QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->metaObject()->className()));
        }
        m_fixture->window()->activateWindow();
        // Keyboard focus exists only in the active window, so without this wait the focus checks
        // would fail for reasons unrelated to the panel.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        // Six presses go round the two fields several times, so a panel control in the tab order
        // would be reached. The key is sent to whichever widget has the focus at that moment.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused && !widget->isAncestorOf(focused) && focused != widget);
        }
        // A click on one of its controls leaves the focus where it was.
        second->setFocus();
        // Tab order and clicks are separate ways to gain focus, so the click is tried on its own,
        // with the focus on the other field.
        QTest::mouseClick(button(widget, QStringLiteral("settingsNav_Help")), Qt::LeftButton);
        QVERIFY(second->hasFocus());
    }
};

// Supplies a main with a QApplication and runs the private slots as tests, with init and cleanup
// around each data row.
QTEST_MAIN(TestSettingsWidget)
#include "test_settings_widget.moc"
