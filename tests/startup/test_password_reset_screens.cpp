// The three password-reset screens: their rules and messages against canned replies, the
// code boxes' keyboard flow, and one reset end to end against the stand-in backend.
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "startup/views/email_screen.h"
#include "startup/views/otp_screen.h"
#include "startup/views/password_setup_screen.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/buttons/raised_button.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// The two paths serve both to set a canned reply and to count or find the requests that arrived.
const QString kSendPath = QStringLiteral("/verifyEmailAndSendOtp/");
const QString kChangePath = QStringLiteral("/changePassword/");
// The one message that counts as sent. With any other text the screens show a warning and stay
// where they are.
const QByteArray kSentBody = R"({"message": "OTP sent successfully"})";

// Gives an empty string for a null page, so the waiting checks can poll it while the navigator
// changes pages.
QString screenClass(QWidget *page)
{
    return page ? page->property("screenClass").toString() : QString();
}
} // namespace

// Opens the screens by name through the navigator and works them with keys and clicks, then checks
// the message bar, the page stack and the requests the scripted server recorded. Replies come
// through the event loop, so their effects are awaited with QTRY checks, while effects inside a
// click or key press are checked at once. The last test swaps the scripted server for a real
// backend process and walks through all the screens in order.
class TestPasswordResetScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    Navigator *nav() const { return m_fixture->navigator(); }
    QString flash() const
    {
        // No bar gives an empty text, so a QTRY_COMPARE on this can start before the reply has
        // come.
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }
    // Needs a bar on screen, so the tests first wait for its text through flash().
    FlashBar::Kind flashKind() const { return FlashBar::current(m_fixture->window())->kind(); }
    // Creates the screen by its registered name, pushes it and returns the page that is then on
    // top. The result is null when that page is not a Screen. The arguments go by position, so
    // their order matters.
    template <typename Screen> Screen *open(const QString &name, const QVariantList &args = {})
    {
        nav()->push(ScreenFactory::create(name, args));
        auto *screen = qobject_cast<Screen *>(nav()->currentPage());
        // Keyboard focus exists only in an active window, and the focus checks and typeKeys()
        // depend on it.
        if (screen)
            m_fixture->window()->activateWindow();
        return screen;
    }
    OTPScreen *openOtp() { return open<OTPScreen>(QStringLiteral("OTPScreen"), {QStringLiteral("a@b.co")}); }
    PasswordSetupScreen *openPasswordStep()
    {
        // The e-mail comes first, then the code. Both values return in the request body that
        // successLeavesOnlyAFreshSignInScreen() checks.
        return open<PasswordSetupScreen>(QStringLiteral("PasswordSetupScreen"),
                                         {QStringLiteral("a@b.co"), QStringLiteral("123456")});
    }
    // Keys as a user types them: each to whatever has the focus then.
    static void typeKeys(const QString &text)
    {
        // The focus is looked up for each character because a code box passes it on after a digit.
        // Sent to one fixed widget, the whole text would go to the first box. Some widget must
        // have the focus before the call.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // Ticks by hand instead of waiting half a minute, and stops at 0, where the resend link works.
    // Use it on an open screen only: on a closed one tick() leaves the count unchanged and the
    // loop would not end.
    static void runCountdownOut(OTPScreen *screen)
    {
        while (screen->countdown() > 0)
            screen->tick();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Focus and visibility can be relied on only once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
    }
    void cleanup()
    {
        // The screens go before the server they send to.
        m_fixture.reset();
        m_server.reset();
    }

    void signInScreenOpensTheEmailStepByName()
    {
        // The sign-in screen reaches this step by its name alone, so the name must be registered
        // exactly as written here.
        QVERIFY(ScreenFactory::isRegistered(QStringLiteral("emailScreen")));
        auto *screen = open<emailScreen>(QStringLiteral("emailScreen"));
        QVERIFY(screen);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("wordMark"))->text(), QStringLiteral("Brivana"));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("wordMark"))->font().bold());
        QCOMPARE(screen->emailField()->placeholderText(), QStringLiteral("Enter your registered email"));
    }

    void emailPattern_data()
    {
        // The rows spell out the rule: text, '@', a domain without a hyphen, a dot and something
        // after it. The match must begin at the first character, so a leading space fails.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("plain address") << "owner@trivana.in" << true;
        QTest::newRow("dots and plus") << "first.last+tag@mail.com" << true;
        QTest::newRow("no at") << "owner.trivana.in" << false;
        QTest::newRow("no dot after the domain") << "owner@trivana" << false;
        QTest::newRow("dot but no top level") << "owner@trivana." << false;
        QTest::newRow("nothing before at") << "@trivana.in" << false;
        QTest::newRow("hyphen in domain") << "owner@tri-vana.in" << false;
        QTest::newRow("space before at") << "own er@trivana.in" << false;
        // The match is not tied to the end of the text, so anything may follow a good address.
        // sendOtpMessages() builds on this with its trailing word.
        QTest::newRow("only begins with an address") << "owner@trivana.in, and more !" << true;
        QTest::newRow("leading space") << " owner@trivana.in" << false;
    }
    void emailPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(emailScreen::isValidEmail(text), valid);
    }

    // The demo users can reset their passwords: every seeded address passes the check.
    void everyDemoAddressPassesTheEmailCheck()
    {
        QFile file(QStringLiteral(BRIVANA_SEED_DIR) + QStringLiteral("/users.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray users = QJsonDocument::fromJson(file.readAll()).array();
        // With an empty list the loop below would check nothing and still pass.
        QVERIFY(!users.isEmpty());
        for (const QJsonValue &user : users) {
            const QString email = user.toObject().value("email").toString();
            QVERIFY2(emailScreen::isValidEmail(email), qPrintable(email));
        }
    }

    void invalidEmailShowsTheMessageAndSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no at") << "owner.trivana.in";
        QTest::newRow("no dot") << "owner@trivana";
    }
    void invalidEmailShowsTheMessageAndSendsNothing()
    {
        QFETCH(QString, text);
        auto *screen = open<emailScreen>(QStringLiteral("emailScreen"));
        // For the empty row this types nothing, so the button is pressed on an untouched field.
        QTest::keyClicks(screen->emailField(), text);
        screen->sendButton()->click();
        QTRY_VERIFY(screen->emailError()->isVisibleTo(screen));
        QCOMPARE(screen->emailError()->text(), QStringLiteral("Please enter a valid email"));
        // Gives a request that was sent after all the time to arrive; without the wait the list
        // could be empty merely because it was read too early.
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(nav()->currentPage(), screen);
    }

    void sendOtpMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // True only where the reply carries the expected message. The same flag picks the kind of
        // message and the page to expect.
        QTest::addColumn<bool>("opensCodeStep");
        QTest::newRow("sent") << 200 << kSentBody << "OTP sent successfully" << true;
        QTest::newRow("other message") << 200 << QByteArray(R"({"message": "Email not registered"})")
                                       << "Email not registered" << false;
        // An error status and an unreadable body end in the same general message, and the server's
        // own error text is not shown.
        QTest::newRow("no reply") << 500 << QByteArray(R"({"error": "x"})") << "Error Occured" << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Error Occured" << false;
    }
    void sendOtpMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, opensCodeStep);
        m_server->setReply(kSendPath, {status, body});
        auto *screen = open<emailScreen>(QStringLiteral("emailScreen"));
        // The extra word shows that the field's text is passed on whole, both to the server and to
        // the code step, not cut down to the part that matched.
        QTest::keyClicks(screen->emailField(), QStringLiteral("owner@trivana.in trailing"));
        screen->emailField()->setFocus();
        // Return in the field sends just as the button does.
        QTest::keyClick(screen->emailField(), Qt::Key_Return);
        QTRY_COMPARE(m_server->countFor(kSendPath), 1);
        // The reply comes later, so the text is awaited first; the kind and the page are then
        // checked without waiting.
        QTRY_COMPARE(flash(), message);
        QCOMPARE(flashKind(), opensCodeStep ? FlashBar::Kind::Success : FlashBar::Kind::Warning);
        // Compares only the beginning, which leaves open how the space after the address is
        // encoded.
        QVERIFY(m_server->requests().last().body.startsWith("email=owner%40trivana.in"));
        if (opensCodeStep) {
            QCOMPARE(screenClass(nav()->currentPage()), QStringLiteral("OTPScreen"));
            QCOMPARE(qobject_cast<OTPScreen *>(nav()->currentPage())->email(), QStringLiteral("owner@trivana.in trailing"));
            // The page just below the top, at depth() - 2, is the e-mail screen: the code step is
            // put over it and does not replace it.
            QCOMPARE(nav()->pages().at(nav()->depth() - 2), screen);
        } else {
            QCOMPARE(nav()->currentPage(), screen);
        }
        // The busy state must end on the e-mail screen even when another page now covers it.
        QTRY_VERIFY(!screen->isBusy());
    }

    // The send button is pressed from the keyboard: Tab from the field, then Space.
    void emailStepByKeyboard()
    {
        m_server->setReply(kSendPath, {200, kSentBody});
        auto *screen = open<emailScreen>(QStringLiteral("emailScreen"));
        // The screen gives its field the focus by itself, but not necessarily by the time open()
        // returns, hence the wait.
        QTRY_COMPARE(QApplication::focusWidget(), screen->emailField());
        QTest::keyClicks(screen->emailField(), QStringLiteral("a@b.co"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->sendButton());
        QTest::keyClick(screen->sendButton(), Qt::Key_Space);
        QTRY_COMPARE(screenClass(nav()->currentPage()), QStringLiteral("OTPScreen"));
    }

    // A reply for a screen that was closed meanwhile is only logged.
    void replyForAClosedEmailScreen()
    {
        m_server->setReply(kSendPath, {200, kSentBody});
        auto *screen = open<emailScreen>(QStringLiteral("emailScreen"));
        QTest::keyClicks(screen->emailField(), QStringLiteral("a@b.co"));
        screen->sendButton()->click();
        QWidget *other = m_fixture->pushPage(QStringLiteral("other"));
        // The pages are replaced right after the click, so the reply finds its screen closed.
        // pushPage() has already put the new page on the stack, and replaceAll() leaves it as the
        // only one.
        nav()->replaceAll(other);
        QTRY_VERIFY(logContains(QStringLiteral("OTP reply for a closed e-mail screen")));
        QCOMPARE(nav()->currentPage(), other);
        // A success reply normally opens the code step. A depth of 1 shows that this one did not.
        QCOMPARE(nav()->depth(), 1);
    }

    void countdownRunsThirtyThenThirtyFive()
    {
        OTPScreen *screen = openOtp();
        QCOMPARE(screen->countdown(), 30);
        QVERIFY(screen->countdownTimer()->isActive());
        QCOMPARE(screen->countdownTimer()->interval(), 1000);
        // Kept as the reference for the colour checks at 1 and at 0.
        const QColor waiting = screen->resendColor();

        // The test ticks by hand while the real timer runs beside it. The waits here are 50 ms,
        // far below its one-second step, so the exact counts hold.
        screen->tick();
        QCOMPARE(screen->countdown(), 29);
        // Before 0 the link still takes the click but only writes a log line; no request follows.
        screen->resendLink()->click();
        QVERIFY(logContains(QStringLiteral("Time not up")));
        QTest::qWait(50);
        QCOMPARE(m_server->countFor(kSendPath), 0);

        // From 29, 28 ticks lead to 1, the last value at which the link must still have its
        // waiting colour.
        for (int i = 0; i < 28; ++i)
            screen->tick();
        QCOMPARE(screen->countdown(), 1);
        QCOMPARE(screen->resendColor(), waiting);
        screen->tick();
        QCOMPARE(screen->countdown(), 0);
        QVERIFY(screen->resendColor() != waiting);
        // The live link is darker than the waiting one, not just different.
        QVERIFY(screen->resendColor().lightness() < waiting.lightness());
        screen->tick(); // at 0 the clock stops
        QVERIFY(!screen->countdownTimer()->isActive());

        m_server->setReply(kSendPath, {200, kSentBody});
        // Two digits are typed so that the empty code below shows the resend clearing the boxes.
        QTest::keyClicks(screen->codeBoxes().first(), QStringLiteral("12"));
        screen->resendLink()->click();
        // The new wait starts with the click itself, before the reply is in.
        QCOMPARE(screen->countdown(), 35);
        QVERIFY(screen->countdownTimer()->isActive());
        QCOMPARE(screen->code(), QString());
        QTRY_COMPARE(m_server->countFor(kSendPath), 1);
        QVERIFY(m_server->requests().last().body == "email=a%40b.co");
        QTRY_COMPARE(flash(), QStringLiteral("OTP sent successfully"));
        QCOMPARE(flashKind(), FlashBar::Kind::Success);

        // The second wait is 35 ticks long.
        for (int i = 0; i < 34; ++i)
            screen->tick();
        QCOMPARE(screen->countdown(), 1);
        // At 1 the link is still refused, so the request count stays at 1. This shows the wait is
        // really 35 ticks and not 30 again.
        screen->resendLink()->click();
        QTest::qWait(50);
        QCOMPARE(m_server->countFor(kSendPath), 1);
        screen->tick();
        QCOMPARE(screen->countdown(), 0);
    }

    // A closed code screen keeps no clock running, not even until it is deleted.
    void countdownStopsWhenTheScreenCloses()
    {
        // The QPointer turns null once the screen is deleted, so the test can tell closed from
        // deleted.
        QPointer<OTPScreen> screen = openOtp();
        QVERIFY(screen->countdownTimer()->isActive());
        nav()->replaceAll(m_fixture->pushPage(QStringLiteral("other")));
        QVERIFY(screen); // deleted later
        // On a closed screen a tick stops the timer and does not count down, so the value is still
        // the first wait of 30.
        screen->tick();
        QVERIFY(!screen->countdownTimer()->isActive());
        QCOMPARE(screen->countdown(), OTPScreen::kFirstWaitSeconds);
        // The deletion happens in the event loop, which this check keeps running while it waits.
        QTRY_VERIFY(!screen);
    }

    // The real clock drives the countdown one second at a time.
    void countdownFollowsTheTimer()
    {
        OTPScreen *screen = openOtp();
        // The step is due after about 1000 ms. The limit of 2500 ms allows for a late timer, and
        // the check polls often enough not to miss the second during which 29 shows.
        QTRY_COMPARE_WITH_TIMEOUT(screen->countdown(), 29, 2500);
    }

    void resendFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void resendFromTheKeyboard()
    {
        QFETCH(int, key);
        m_server->setReply(kSendPath, {200, kSentBody});
        OTPScreen *screen = openOtp();
        // The link refuses until 0, so without this the key press would send nothing.
        runCountdownOut(screen);
        screen->resendLink()->setFocus();
        QTest::keyClick(screen->resendLink(), Qt::Key(key));
        QTRY_COMPARE(m_server->countFor(kSendPath), 1);
        // The shorter first wait applies once; after a resend the later one counts.
        QCOMPARE(screen->countdown(), OTPScreen::kLaterWaitSeconds);
    }

    void resendMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("success");
        QTest::newRow("sent") << 200 << kSentBody << "OTP sent successfully" << true;
        QTest::newRow("other") << 200 << QByteArray(R"({"message": "Try later"})") << "Try later" << false;
        // An error status gives the general message, even though its body is valid JSON.
        QTest::newRow("none") << 502 << QByteArray("{}") << "Error Occured" << false;
    }
    void resendMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, success);
        m_server->setReply(kSendPath, {status, body});
        OTPScreen *screen = openOtp();
        runCountdownOut(screen);
        screen->resendLink()->click();
        QTRY_COMPARE(flash(), message);
        QCOMPARE(flashKind(), success ? FlashBar::Kind::Success : FlashBar::Kind::Warning);
        // Success or not, a resend stays on the code step.
        QCOMPARE(nav()->currentPage(), screen);
    }

    void validateOpensThePasswordStep()
    {
        OTPScreen *screen = openOtp();
        // typeKeys() sends to the focused widget, so the first box must have the focus before the
        // typing starts.
        QTRY_COMPARE(QApplication::focusWidget(), screen->codeBoxes().first());
        typeKeys(QStringLiteral("908172"));
        QCOMPARE(screen->code(), QStringLiteral("908172"));
        // After the sixth digit the focus stays in the last box, so one Tab reaches the button.
        QCOMPARE(QApplication::focusWidget(), screen->codeBoxes().last());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->validateButton());
        QTest::keyClick(screen->validateButton(), Qt::Key_Return);
        // Checked without waiting: validating makes the next step the current page within the key
        // press.
        QCOMPARE(screenClass(nav()->currentPage()), QStringLiteral("PasswordSetupScreen"));
        auto *setup = qobject_cast<PasswordSetupScreen *>(nav()->currentPage());
        // The password step receives the e-mail and the typed code, in this order, since its
        // request needs both.
        QCOMPARE(setup->property("routeArguments").toList(), QVariantList({"a@b.co", "908172"}));
        QTRY_COMPARE(QApplication::focusWidget(), setup->newPasswordField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab goes straight from one password field to the other and then to the button, without a
        // stop at the eye icons.
        QCOMPARE(QApplication::focusWidget(), setup->confirmationField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), setup->changeButton());
    }

    void codeBoxesMoveOnAndBack()
    {
        OTPScreen *screen = openOtp();
        const QList<QLineEdit *> &boxes = screen->codeBoxes();
        QTRY_COMPARE(QApplication::focusWidget(), boxes[0]);
        // The 'x' is refused and does not move the focus, so the 7 lands in the second box and the
        // third is next.
        typeKeys(QStringLiteral("4x7"));
        QCOMPARE(boxes[0]->text(), QStringLiteral("4"));
        QCOMPARE(boxes[1]->text(), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), boxes[2]);
        // Backspace in an empty box goes back and takes that digit.
        QTest::keyClick(boxes[2], Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), boxes[1]);
        QCOMPARE(boxes[1]->text(), QString());
        // The second box is empty by now, so this key goes back once more and takes the 4 from the
        // first.
        QTest::keyClick(boxes[1], Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), boxes[0]);
        QCOMPARE(screen->code(), QString());
        // In the first box there is nowhere to go.
        QTest::keyClick(boxes[0], Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), boxes[0]);
        // A digit typed over a filled box replaces it.
        QTest::keyClicks(boxes[0], QStringLiteral("5"));
        // Typing the 5 moved the focus on, so it is set back to type over a filled box.
        boxes[0]->setFocus();
        QTest::keyClicks(boxes[0], QStringLiteral("6"));
        QCOMPARE(boxes[0]->text(), QStringLiteral("6"));
        QCOMPARE(QApplication::focusWidget(), boxes[1]);
        // Tab walks the boxes, then the button, then the link.
        boxes[0]->setFocus();
        // Starts at 1 because the first box already has the focus; the last round ends in the last
        // box.
        for (int i = 1; i < OTPScreen::kCodeLength; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), boxes[i]);
        }
        // The first of these two Tabs reaches the validate button, the second the resend link.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->resendLink());
    }

    void pastedCodeFillsTheBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("code");
        QTest::newRow("whole code in the first box") << 0 << "123456" << "123456";
        // A whole code fills the boxes from the first one, whichever box it was pasted into.
        QTest::newRow("whole code in a later box") << 3 << "654321" << "654321";
        // Spaces and newlines are dropped before the digits are spread over the boxes.
        QTest::newRow("with spaces and a newline") << 0 << "12 34 56\n" << "123456";
        // A shorter text starts in the box it was pasted into: the 7 goes to box 2 and the 8 to
        // the one after it. code() joins what the boxes hold, so the empty ones before them leave
        // no trace.
        QTest::newRow("part of a code") << 2 << "78" << "78";
    }
    void pastedCodeFillsTheBoxes()
    {
        QFETCH(int, box);
        QFETCH(QString, clipboard);
        QFETCH(QString, code);
        OTPScreen *screen = openOtp();
        QGuiApplication::clipboard()->setText(clipboard);
        screen->codeBoxes()[box]->setFocus();
        QTest::keySequence(screen->codeBoxes()[box], QKeySequence::Paste);
        QCOMPARE(screen->code(), code);
        // A full code leaves the focus in the last box, as typing does. For a part, the first
        // digit must be in the box that took the paste.
        if (code.size() == OTPScreen::kCodeLength)
            QCOMPARE(QApplication::focusWidget(), screen->codeBoxes().last());
        else
            QCOMPARE(screen->codeBoxes()[box]->text(), code.left(1));
    }

    void emptyPasswordsAreRefused()
    {
        PasswordSetupScreen *screen = openPasswordStep();
        // One press marks both fields, so the user sees everything that is missing at once.
        screen->changeButton()->click();
        QTRY_VERIFY(screen->newPasswordError()->isVisibleTo(screen));
        QCOMPARE(screen->newPasswordError()->text(), QStringLiteral("Please enter password."));
        QVERIFY(screen->confirmationError()->isVisibleTo(screen));
        QCOMPARE(screen->confirmationError()->text(), QStringLiteral("Please enter password."));
        QTest::keyClicks(screen->newPasswordField(), QStringLiteral("abc"));
        // The fields are checked again on each press: the filled one loses its message while the
        // empty one keeps its own.
        screen->changeButton()->click();
        QTRY_VERIFY(!screen->newPasswordError()->isVisibleTo(screen));
        QVERIFY(screen->confirmationError()->isVisibleTo(screen));
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }

    void differentPasswordsDoNotMatch()
    {
        PasswordSetupScreen *screen = openPasswordStep();
        QTest::keyClicks(screen->newPasswordField(), QStringLiteral("abc"));
        QTest::keyClicks(screen->confirmationField(), QStringLiteral("abd"));
        screen->changeButton()->click();
        QTRY_COMPARE(flash(), QStringLiteral("Passwords do not match"));
        QCOMPARE(flashKind(), FlashBar::Kind::Warning);
        // The mismatch must be settled on the screen, so a stray request gets time to show up
        // before the list is read.
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }

    void eyeIconsShowEachFieldOnItsOwn()
    {
        PasswordSetupScreen *screen = openPasswordStep();
        QCOMPARE(screen->newPasswordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(screen->confirmationField()->echoMode(), QLineEdit::Password);
        screen->newPasswordEye()->click();
        QCOMPARE(screen->newPasswordField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(screen->confirmationField()->echoMode(), QLineEdit::Password);
        screen->confirmationEye()->click();
        // The second field is now shown and the first hidden again, so each icon is seen to act in
        // both states of the other.
        screen->newPasswordEye()->click();
        QCOMPARE(screen->newPasswordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(screen->confirmationField()->echoMode(), QLineEdit::Normal);
    }

    void changePasswordMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("wrong code") << 400 << QByteArray(R"({"error": "The code is wrong"})");
        QTest::newRow("another text") << 200 << QByteArray("\"Password not updated\"");
        // Holds the right words, but in a map. Success must be a bare JSON string, so this row
        // fails, as does the same text without quotes in the next.
        QTest::newRow("an object") << 200 << QByteArray(R"({"message": "Password updated succesfully"})");
        QTest::newRow("not JSON") << 200 << QByteArray("Password updated succesfully");
    }
    void changePasswordMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply(kChangePath, {status, body});
        PasswordSetupScreen *screen = openPasswordStep();
        const int depth = nav()->depth();
        QTest::keyClicks(screen->newPasswordField(), QStringLiteral("same"));
        QTest::keyClicks(screen->confirmationField(), QStringLiteral("same"));
        // Return in the confirmation field submits the form, as the button does.
        QTest::keyClick(screen->confirmationField(), Qt::Key_Return);
        // Each row ends in this one message; the server's own text, such as "The code is wrong",
        // is not shown.
        QTRY_COMPARE(flash(), QStringLiteral("Error updating password"));
        QCOMPARE(nav()->currentPage(), screen);
        QCOMPARE(nav()->depth(), depth);
        // Checked without waiting, so the busy state must be over by the time the message shows.
        // The typed password stays for another try.
        QVERIFY(!screen->isBusy());
        QCOMPARE(screen->newPasswordField()->text(), QStringLiteral("same"));
    }

    void successLeavesOnlyAFreshSignInScreen()
    {
        m_server->setReply(kChangePath, {200, "\"Password updated succesfully\""});
        // Builds the stack a user would have, e-mail, code and password step, so the depth of 1
        // below shows that all three are gone.
        open<emailScreen>(QStringLiteral("emailScreen"));
        openOtp();
        PasswordSetupScreen *screen = openPasswordStep();
        QTest::keyClicks(screen->newPasswordField(), QStringLiteral("n3w"));
        QTest::keyClicks(screen->confirmationField(), QStringLiteral("n3w"));
        screen->changeButton()->click();
        QTRY_COMPARE(screenClass(nav()->currentPage()), QStringLiteral("PhoneNumberScreen"));
        QCOMPARE(nav()->depth(), 1);
        QCOMPARE(flash(), QStringLiteral("Password updated succesfully"));
        QCOMPARE(flashKind(), FlashBar::Kind::Success);
        QCOMPARE(m_server->countFor(kChangePath), 1);
        // The count above is 1, so this compares exactly one body, including the order of its
        // fields: e-mail, code, password.
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kChangePath)
                QCOMPARE(r.body, QByteArray("email=a%40b.co&otp=123456&password=n3w"));
        auto *signIn = qobject_cast<PhoneNumberScreen *>(nav()->currentPage());
        QVERIFY(signIn);
        QCOMPARE(signIn->passwordField()->text(), QString());
        QTest::qWait(50);
        // Nothing may be left open over the sign-in screen, also not shortly after the change.
        QVERIFY(!m_fixture->window()->findChild<QDialog *>());
    }

    // A reset as a user does it, with the code from the stand-in's outbox; afterwards neither
    // log file nor server console holds the code or either password.
    void resetEndToEndKeepsSecretsOutOfTheLogs()
    {
        // Needed before the first request, because the test later reads the log files as well as
        // the lines in memory.
        QVERIFY(Logger::init()); // into the fixture's scratch documents folder
        BackendProcess backend;
        QVERIFY(backend.start());
        // Replaces the scripted server that init() had set; from here on real replies come back.
        ApiConstants::setBaseUrl(backend.baseUrl());
        const QString oldPassword = QStringLiteral("demo@123");
        const QString newPassword = QStringLiteral("Fresh-Pass-4242");

        nav()->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        nav()->pushNamed(QStringLiteral("emailScreen"));
        auto *email = qobject_cast<emailScreen *>(nav()->currentPage());
        QTest::keyClicks(email->emailField(), QStringLiteral("owner@trivanademo.example"));
        email->sendButton()->click();
        // A separate process answers here, so the limit is longer than the default.
        QTRY_VERIFY_WITH_TIMEOUT(screenClass(nav()->currentPage()) == QLatin1String("OTPScreen"), 10000);

        QFile outbox(QFileInfo(backend.dbPath()).absoluteDir().filePath(QStringLiteral("password_reset_outbox.jsonl")));
        QVERIFY(outbox.open(QIODevice::ReadOnly));
        const QString code =
            QJsonDocument::fromJson(outbox.readAll().trimmed().split('\n').last()).object().value("code").toString();
        // Also guards the search at the end: an empty code would be found in any text.
        QCOMPARE(code.size(), 6);
        auto *otp = qobject_cast<OTPScreen *>(nav()->currentPage());
        QGuiApplication::clipboard()->setText(code);
        otp->codeBoxes().first()->setFocus();
        QTest::keySequence(otp->codeBoxes().first(), QKeySequence::Paste);
        // Opens the password step without asking the server, so the next line can take the new
        // page at once. The code itself is judged only when the password is changed.
        otp->validateButton()->click();
        auto *setup = qobject_cast<PasswordSetupScreen *>(nav()->currentPage());
        QVERIFY(setup);
        QTest::keyClicks(setup->newPasswordField(), newPassword);
        QTest::keyClicks(setup->confirmationField(), newPassword);
        setup->changeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(screenClass(nav()->currentPage()) == QLatin1String("PhoneNumberScreen"), 10000);
        QCOMPARE(nav()->depth(), 1);

        // The old password no longer signs in; the new one does.
        auto *signIn = qobject_cast<PhoneNumberScreen *>(nav()->currentPage());
        QTest::keyClicks(signIn->phoneField(), QStringLiteral("9876543210"));
        QTest::keyClicks(signIn->passwordField(), oldPassword);
        QTest::mouseClick(signIn->loginButton(), Qt::LeftButton);
        // Either log line shows that the old password was refused, so the test accepts whichever
        // is written.
        QTRY_VERIFY_WITH_TIMEOUT(logContains(QStringLiteral("loginUserBrivanaWebVersion/ | Status: 401"))
                                     || logContains(QStringLiteral("Handling 401")),
                                 10000);
        // Leaves time for a page change to show, should the old password be let in after all.
        QTest::qWait(100);
        QCOMPARE(nav()->currentPage(), signIn);
        // keyClicks() adds to what is there, so the old password has to go first.
        signIn->passwordField()->clear();
        QTest::keyClicks(signIn->passwordField(), newPassword);
        QTest::mouseClick(signIn->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(screenClass(nav()->currentPage()) != QLatin1String("PhoneNumberScreen"), 10000);

        // Writes out pending lines so that the files are complete before they are read.
        Logger::flush();
        QStringList logText = Logger::bufferedLines();
        int files = 0;
        QDirIterator it(Logger::logFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            logText.append(QString::fromUtf8(file.readAll()));
            ++files;
        }
        // With no file found, the search for secrets would cover less than it claims.
        QVERIFY(files > 0);
        const QString all = logText.join('\n');
        // These three paths show that the requests really were logged. Otherwise the secrets could
        // be absent just because nothing was written.
        QVERIFY(all.contains(QStringLiteral("verifyEmailAndSendOtp/")));
        QVERIFY(all.contains(QStringLiteral("changePassword/")));
        QVERIFY(all.contains(QStringLiteral("loginUserBrivanaWebVersion/")));
        // The server is stopped before its output is read, so the text no longer grows.
        backend.stop();
        const QString console = QString::fromUtf8(backend.output());
        // Each secret is looked for in the app's log and in the server's console, since either
        // side could have written it.
        for (const QString &secret : {code, oldPassword, newPassword}) {
            QVERIFY2(!all.contains(secret), qPrintable(secret));
            QVERIFY2(!console.contains(secret), qPrintable(secret));
        }
    }
};

// Supplies main() with a QApplication, which the widgets, focus and clipboard need.
QTEST_MAIN(TestPasswordResetScreens)
#include "test_password_reset_screens.moc"
