/*
 * Drives the sign-in screen with simulated keys and mouse clicks, and checks focus, form rules,
 * the remembered password, the message dialog and what reaches the server. Before each test,
 * init() builds a new application fixture, a scripted server and a fake URL launcher; cleanup()
 * takes them down again. Most tests get their screen from open(), which shows it in the fixture's
 * window; two call the factory themselves to look at the screen before it is displayed. Tests
 * about a remembered account must write userData() first, because the screen fills its form while
 * it is being created.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/platform/platform_services.h"
#include "core/session/secrets.h"
#include "root/app_states.h"
#include "startup/controllers/login_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/services/login_services.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/frame/backend_status_indicator.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// The same path is used to script the server's reply and to count the sign-in requests that
// arrived, so both must match what the client posts.
const QString kLogin = QStringLiteral("/loginUserBrivanaWebVersion/");
} // namespace

// The sign-in screen as a keyboard user meets it.
class TestPhoneNumberScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Borrowed pointer: the launcher is handed over to PlatformServices in init(), so use this
    // only between init() and cleanup().
    FakeUrlLauncher *m_urls = nullptr;

    // Returns a reference to shared state, so a test that assigns to it changes what the next
    // created screen reads.
    UserData &userData() { return AppStates::get<SplashScreenController>()->userData; }

    // Makes the screen the only page and returns it, or null if the current page has another type.
    // The two arguments travel to the factory as a variant list, so their order matters: the flag
    // first, then the text.
    PhoneNumberScreen *open(bool showMessage = false, const QString &message = {})
    {
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {showMessage, message}));
        auto *screen = qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
        m_fixture->window()->activateWindow();
        // Keyboard focus needs an active window. A failure here only warns, so tests that don't
        // depend on focus can still run; a focus check that fails later is explained by this line
        // in the log.
        if (!QTest::qWaitForWindowActive(m_fixture->window()))
            qWarning("the window did not become active");
        return screen;
    }
    QWidget *focused() const { return QApplication::focusWidget(); }

private Q_SLOTS:
    // Qt Test calls this before every test function, and again for each data row, so rows don't
    // share a fixture, a server or a list of opened links.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Must come before any screen sends a request, so that sign-ins go to the scripted server.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        auto urls = std::make_unique<FakeUrlLauncher>();
        // The raw pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        m_urls = urls.get();
        PlatformServices::setUrls(std::move(urls));
        // The e-mail step of the reset, as its screen registers itself.
        ScreenFactory::registerScreen(QStringLiteral("emailScreen"), [](const QVariantList &) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("fakeEmailScreen"));
            return page;
        });
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
        PlatformServices::setUrls(nullptr);
        // Done here as well as in the test that sets it, because a failing QCOMPARE returns from
        // the test function at once and would leave the variable set for the tests that follow.
        qunsetenv("BRIVANA_REGISTER_URL");
    }

    void tabFollowsTheFormTopToBottom()
    {
        PhoneNumberScreen *screen = open();
        // The phone field takes the focus by itself when the screen opens, so the Tab walk starts
        // there and the list below begins with the second stop.
        QTRY_COMPARE(focused(), screen->phoneField());
        const QList<QWidget *> order{screen->passwordField(),  screen->eyeButton(),      screen->forgotPasswordButton(),
                                     screen->loginButton(),    screen->registerButton(), screen->rememberBox()};
        for (QWidget *next : order) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), next);
        }
        // Six stops give a start index of 4: the focus is already on the last one, index 5, and
        // the first Backtab moves to registerButton. The walk ends on passwordField. The index is
        // signed, so it can reach -1 and end the loop.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(focused(), Qt::Key_Backtab);
            QCOMPARE(focused(), order.at(i));
        }
    }

    void theFieldsAreFreeTextAndTheBackendBadgeShows()
    {
        PhoneNumberScreen *screen = open();
        // The plus sign, space, hyphen and letter must all survive: the field filters nothing
        // while typing, and the number is judged only when the user logs in.
        QTest::keyClicks(screen->phoneField(), QStringLiteral("+91 98765-43210x"));
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("+91 98765-43210x"));
        QVERIFY(screen->phoneField()->validator() == nullptr);
        QVERIFY(screen->backendStatus() && screen->backendStatus()->isVisible());
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
    }

    // Enter and Space press whatever button has the focus.
    void enterAndSpacePressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Four buttons with two keys each make eight rows, named for example "eye by Space".
        for (const char *button : {"forgot", "register", "eye", "remember"}) {
            QTest::addRow("%s by Enter", button) << QString::fromLatin1(button) << int(Qt::Key_Return);
            QTest::addRow("%s by Space", button) << QString::fromLatin1(button) << int(Qt::Key_Space);
        }
    }
    void enterAndSpacePressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        PhoneNumberScreen *screen = open();
        // The password must be typed rather than remembered, since the eye reveals only typed
        // text. The phone field stays empty, so no row can start a sign-in.
        QTest::keyClicks(screen->passwordField(), QStringLiteral("typed"));
        // The buttons have different classes, so each branch is cast to QWidget to give the
        // conditional expression one type. Any name other than the first three selects the
        // remember box.
        QWidget *target = button == "forgot"     ? static_cast<QWidget *>(screen->forgotPasswordButton())
                          : button == "register" ? static_cast<QWidget *>(screen->registerButton())
                          : button == "eye"      ? static_cast<QWidget *>(screen->eyeButton())
                                                 : static_cast<QWidget *>(screen->rememberBox());
        target->setFocus();
        QTRY_COMPARE(focused(), target);
        QTest::keyClick(target, Qt::Key(key));
        if (button == "forgot") {
            // Above the sign-in screen, so back returns to it.
            QTRY_COMPARE(m_fixture->navigator()->depth(), 2);
            QCOMPARE(Navigator::routeName(m_fixture->navigator()->currentPage()), QStringLiteral("emailScreen"));
        } else if (button == "register") {
            QCOMPARE(m_urls->opened, QList<QUrl>{QUrl(PhoneNumberScreen::registrationUrl())});
        } else if (button == "eye") {
            QVERIFY(screen->passwordVisible());
            // From here on only the "remember" rows are left, and the two keys differ: Space
            // toggles the box, Enter does not.
            QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
        } else if (key == Qt::Key_Space) {
            QVERIFY(screen->rememberBox()->isChecked());
            QVERIFY(AppStates::get<LoginViewController>()->model.rememberPassword);
        } else {
            // Enter on the box signs in, as in the password field (here stopped by the
            // empty phone number; the sign-in itself: root/test_counter_keys); the box keeps its state.
            QVERIFY(!screen->rememberBox()->isChecked());
        }
        QCOMPARE(m_server->countFor(kLogin), 0);
    }

    void theRegistrationPageIsASetting()
    {
        qputenv("BRIVANA_REGISTER_URL", "http://127.0.0.1:9/join");
        PhoneNumberScreen *screen = open();
        QTest::mouseClick(screen->registerButton(), Qt::LeftButton);
        QCOMPARE(m_urls->opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/join"))});
        // Unset, the page is the REST service's own.
        qunsetenv("BRIVANA_REGISTER_URL");
        // This holds only if the variable is read anew on each call, not kept from the click
        // above.
        QCOMPARE(PhoneNumberScreen::registrationUrl(), ApiConstants::URL() + QStringLiteral("register/"));
    }

    void enterOnLogInSignsIn()
    {
        // The text in the reply's "error" entry is what the status label is expected to show, word
        // for word.
        m_server->setReply(kLogin, {401, R"({"error":"Invalid phone number or password."})", "application/json"});
        PhoneNumberScreen *screen = open();
        QTest::keyClicks(screen->phoneField(), QStringLiteral("9876543210"));
        QTest::keyClicks(screen->passwordField(), QStringLiteral("wrong"));
        screen->loginButton()->setFocus();
        QTest::keyClick(screen->loginButton(), Qt::Key_Return);
        QTRY_COMPARE(screen->statusLabel()->text(), QStringLiteral("Invalid phone number or password."));
        QVERIFY(screen->statusLabel()->isVisible());
        QCOMPARE(m_server->countFor(kLogin), 1);
        // Ten digits pass the phone check, so a refusal by the server appears in the status label
        // alone and not as a phone error.
        QVERIFY(!screen->phoneError()->isVisible());
    }

    // The rows cover more than the name says: too short, too long, a country prefix, a space and
    // nothing at all. "98765 43210" holds ten digits but is still refused, so the screen does not
    // strip spaces before checking.
    void nineDigitsShowTheMessageAndPostNothing_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("nine digits") << "987654321";
        QTest::newRow("eleven digits") << "98765432100";
        QTest::newRow("with +91") << "+919876543210";
        QTest::newRow("space inside") << "98765 43210";
        QTest::newRow("empty") << "";
    }
    void nineDigitsShowTheMessageAndPostNothing()
    {
        QFETCH(QString, phone);
        PhoneNumberScreen *screen = open();
        QTest::keyClicks(screen->phoneField(), phone);
        QTest::keyClicks(screen->passwordField(), QStringLiteral("demo@123"));
        QVERIFY(!screen->phoneError()->isVisible()); // only when "Log in" is pressed
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        QVERIFY(screen->phoneError()->isVisible());
        QCOMPARE(screen->phoneError()->text(), QStringLiteral("Please enter valid phone number"));
        // Gives a request sent by mistake time to arrive; without the wait a count of zero would
        // prove little.
        QTest::qWait(50);
        QCOMPARE(m_server->countFor(kLogin), 0);
        QVERIFY(screen->statusLabel()->isHidden());
        // The refused text stays exactly as typed, so the user can correct it.
        QCOMPARE(screen->phoneField()->text(), phone);
    }

    void theEyeShowsWhatIsTyped()
    {
        PhoneNumberScreen *screen = open();
        QTest::keyClicks(screen->passwordField(), QStringLiteral("typed"));
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
    }

    // A remembered password fills the form before the first frame, is never
    // revealed, and the first edit starts an empty field.
    void aRememberedPasswordIsNotShown()
    {
        userData().phoneNumber = QStringLiteral("+919876543210");
        // The stored form is the encrypted one; the screen decrypts it while filling the form.
        userData().password = *Secrets::encryptPassword(QStringLiteral("remembered!"));
        // Created directly instead of through open(), so the form can be checked while the screen
        // is still hidden.
        auto *screen = qobject_cast<PhoneNumberScreen *>(
            ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        QVERIFY(!screen->isVisible());
        // The stored number carries +91 and the field shows the ten digits after it, the form that
        // the log-in check accepts.
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("9876543210"));
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("remembered!"));
        QVERIFY(screen->rememberBox()->isChecked());
        m_fixture->navigator()->replaceAll(screen);
        QTest::qWait(20);
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("remembered!"));

        // The eye has no effect while the field still holds the remembered password: the echo mode
        // stays hidden.
        QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
        QVERIFY(!screen->passwordVisible());

        screen->passwordField()->setFocus();
        // The first key replaces the whole text, giving "x" and not "remembered!x". Later keys
        // append as usual, so "yz" makes "xyz", and the model follows the field.
        QTest::keyClick(screen->passwordField(), Qt::Key_X);
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("x"));
        QTest::keyClicks(screen->passwordField(), QStringLiteral("yz"));
        QCOMPARE(AppStates::get<LoginViewController>()->model.password, QStringLiteral("xyz"));
        // The text is now the user's own, so the same button reveals it.
        QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("xyz"));
    }

    void backspaceOnARememberedPasswordEmptiesTheField()
    {
        userData().phoneNumber = QStringLiteral("+919876543210");
        userData().password = *Secrets::encryptPassword(QStringLiteral("remembered!"));
        PhoneNumberScreen *screen = open();
        screen->passwordField()->setFocus();
        // One Backspace clears all of "remembered!" instead of its last character, so no part of
        // the old password is left to reveal.
        QTest::keyClick(screen->passwordField(), Qt::Key_Backspace);
        QCOMPARE(screen->passwordField()->text(), QString());
        QTest::mouseClick(screen->eyeButton(), Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
    }

    void aSavedTextThatDoesNotDecryptFillsThePhoneOnly()
    {
        // Stands for a stored password that cannot be decrypted. The phone number is still filled
        // in, the box is left unticked, and the log reports the failure without repeating the
        // saved text.
        const QString saved = QStringLiteral("bm90IGEgY2lwaGVyIHRleHQ=");
        userData().phoneNumber = QStringLiteral("+919876543210");
        userData().password = saved;
        PhoneNumberScreen *screen = open();
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("9876543210"));
        QCOMPARE(screen->passwordField()->text(), QString());
        QVERIFY(!screen->rememberBox()->isChecked());
        QVERIFY(logContains(QStringLiteral("the remembered password cannot be read")));
        QCOMPARE(logCount(saved), 0);
    }

    void theMessageDialogOpensAfterTheFirstFrame()
    {
        const QString message = QStringLiteral("Session expired. Please log in again.");
        auto *screen = qobject_cast<PhoneNumberScreen *>(
            ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {true, message}));
        m_fixture->navigator()->replaceAll(screen);
        QVERIFY(!screen->messageDialog()); // not before the first frame
        // Waiting runs the event loop, which lets the first frame pass. The pointer is tested
        // before isVisible() because it is null until the dialog exists.
        QTRY_VERIFY(screen->messageDialog() && screen->messageDialog()->isVisible());
        OverlayDialog *dialog = screen->messageDialog();
        QCOMPARE(dialog->windowTitle(), message);
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("messageTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), message);
        QCOMPARE(title->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // The card is a quarter of the window's width. One pixel of difference is allowed because
        // the integer division drops the remainder: a width of 1026 gives 256, not 256.5.
        QVERIFY(qAbs(dialog->card()->width() - m_fixture->window()->width() / 4) <= 1);
        QVERIFY(!dialog->dismissOnOutsideClick());
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("messageOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // The OK button takes the focus on its own, so Enter closes the dialog without the mouse.
        QTRY_COMPARE(focused(), static_cast<QWidget *>(ok));
        QTest::keyClick(ok, Qt::Key_Return);
        // The screen's pointer becomes null once the dialog has closed; dialog, title and ok are
        // not used after this point.
        QTRY_VERIFY(!screen->messageDialog());
        // The form is usable after "OK".
        QTRY_COMPARE(focused(), screen->phoneField());
        QTest::keyClicks(focused(), QStringLiteral("98"));
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("98"));
        // Once only.
        screen->hide();
        // Showing the screen a second time must not bring the message back, and the short wait
        // gives a late dialog the chance to appear.
        screen->show();
        QTest::qWait(20);
        QVERIFY(!screen->messageDialog());
    }

    // Both buttons stay enabled while a sign-in runs; a second press sends nothing.
    void oneSignInAtATime()
    {
        m_server->setSilent(kLogin);
        // The server records the request but never answers, so the sign-in stays pending until
        // this timeout. Half a second leaves room for the extra presses below and keeps the test
        // short.
        LoginServices::setSignInTimeoutForTesting(std::chrono::milliseconds(500));
        PhoneNumberScreen *screen = open();
        QTest::keyClicks(screen->phoneField(), QStringLiteral("9876543210"));
        QTest::keyClicks(screen->passwordField(), QStringLiteral("demo@123"));
        screen->loginButton()->setFocus();
        QTest::keyClick(screen->loginButton(), Qt::Key_Return);
        // Wait for the first request to arrive before pressing again, so that the next presses
        // fall within a running sign-in.
        QTRY_COMPARE(m_server->countFor(kLogin), 1);
        QVERIFY(screen->loginButton()->isEnabled());
        QVERIFY(screen->registerButton()->isEnabled());
        QTest::keyClick(screen->loginButton(), Qt::Key_Return);
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        // The limit of 5000 ms is far above the 500 ms timeout, so a slow machine does not fail
        // the test. Once the message shows, the sign-in is over, and three presses must have
        // produced one request.
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->text(), LoginServices::noAnswerMessage(), 5000);
        QCOMPARE(m_server->countFor(kLogin), 1);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPhoneNumberScreen)
#include "test_phone_number_screen.moc"
