// Phone numbers, walk-in names and the WhatsApp click-to-chat link.
#include "core/integrations/whatsapp_controller.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/wait_for.h"

#include <QtTest>

namespace {
// A system that has no handler for such links.
class RefusingLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        // Recorded before refusing, so a test can tell a refused link from one that was never
        // tried.
        asked << url;
        return false;
    }
    QList<QUrl> asked;
};
} // namespace

// Runs the controller against a fake platform, so links end up in a list instead of a browser. Qt
// Test calls init and cleanup around each data row as well as each plain test, which gives every
// row a new fixture and platform. The controller itself is one object shared by all of them, so
// tests must not rely on state it might keep.
class TestWhatsAppController : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;
    WhatsAppController m_controller;

    // Waits for the send task to finish before reading the fake's list, then returns the last
    // opened link, or an empty string if there was none. FullyEncoded matters: the default form of
    // toString may decode some escapes, and the comparisons would then miss encoding mistakes.
    QString sentLink(const QString &number, const QString &message, const QString &paymentLink)
    {
        waitForTask(m_controller.sendWhatsAppMessageUtilFunction(number, message, paymentLink));
        return m_platform.urls->opened.isEmpty() ? QString() : m_platform.urls->opened.last().toString(QUrl::FullyEncoded);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        WhatsAppController::setClickToChatBaseUrl(QString());
    }
    void cleanup()
    {
        WhatsAppController::setClickToChatBaseUrl(QString());
        // Undone in the reverse order of init: the platform services go first, then the fixture.
        PlatformServices::clear();
        m_fixture.reset();
    }

    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten digits from 9") << "9876543210" << true;
        QTest::newRow("ten digits from 6") << "6000000000" << true;
        // One leading 0 is dropped before the check, leaving 9876543210. With two zeros the rest
        // still starts with 0 and is refused.
        QTest::newRow("leading 0 dropped") << "09876543210" << true;
        QTest::newRow("first digit 5") << "5876543210" << false;
        QTest::newRow("0 then first digit 5") << "05876543210" << false;
        QTest::newRow("two leading zeros") << "00987654321" << false;
        // Refused with the country code, because the link puts 91 in front itself and would
        // otherwise carry it twice.
        QTest::newRow("+91 prefix") << "+919876543210" << false;
        QTest::newRow("91 prefix") << "919876543210" << false;
        QTest::newRow("nine digits") << "987654321" << false;
        QTest::newRow("twelve digits") << "987654321012" << false;
        QTest::newRow("11 digits not from 0") << "98765432101" << false;
        QTest::newRow("with a space") << "98765 43210" << false;
        // In a regular expression a plain $ also matches before a final line break, so a check
        // built that way would let this through.
        QTest::newRow("trailing line break") << "9876543210\n" << false;
        // These are Unicode digits, which a general digit test accepts; only 0 to 9 may pass.
        QTest::newRow("other digits") << QString::fromUtf8("९८७६५४३२१०") << false;
        QTest::newRow("empty") << "" << false;
    }
    void phoneNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(m_controller.isValidPhoneNumber(number), valid);
    }

    void walkInNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("walkIn");
        QTest::newRow("Cash Customer") << "Cash Customer" << true;
        QTest::newRow("DUMMY") << "DUMMY" << true;
        QTest::newRow("dummy customer") << "dummy customer 2" << true;
        // The match is on the start of the name, ignoring case, so "Cashew Traders" counts as a
        // walk-in and "Mr Cash" does not.
        QTest::newRow("Cashew Traders") << "Cashew Traders" << true;
        QTest::newRow("Mr Cash") << "Mr Cash" << false;
        QTest::newRow("blank first") << " cash" << false;
        // Used as a pattern, this name would match "cash"; it has to be compared as plain text.
        QTest::newRow("pattern characters") << "c.sh" << false;
        QTest::newRow("a real customer") << "Ravi Kumar" << false;
        QTest::newRow("empty") << "" << false;
    }
    void walkInNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, walkIn);
        QCOMPARE(m_controller.isDummyCustomer(name), walkIn);
    }

    void link_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("paymentLink");
        QTest::addColumn<bool>("linkSwitch");
        QTest::addColumn<QString>("text"); // the encoded text after "?text="
        QTest::newRow("spaces and line break") << "Thank you\nVisit again" << "" << false << "Thank%20you%0AVisit%20again";
        QTest::newRow("reserved characters") << "Bill #12 & total=50+5%?" << "" << false
                                             << "Bill%20%2312%20%26%20total%3D50%2B5%25%3F";
        // QUrl::toPercentEncoding escapes ! * ' ( ) unless told to leave them, so they need to be
        // excluded explicitly.
        QTest::newRow("kept as in a URI component") << "a-b_c.d!e~f*g'h(i)" << "" << false << "a-b_c.d!e~f*g'h(i)";
        QTest::newRow("non-Latin text as UTF-8") << QString::fromUtf8("₹ धन्यवाद") << "" << false
                                                 << "%E2%82%B9%20%E0%A4%A7%E0%A4%A8%E0%A5%8D%E0%A4%AF%E0%A4%B5%E0%A4%BE%E0%A4%A6";
        // The payment sentence needs both the switch and a link; with either missing, the message
        // goes out alone.
        QTest::newRow("switch off keeps the message") << "Bill ready" << "upi://pay?pa=x@y" << false << "Bill%20ready";
        QTest::newRow("switch on, empty link") << "Bill ready" << "" << true << "Bill%20ready";
        // The link follows after a blank line (%0A%0A), and its own ?, = and & are escaped so they
        // stay inside the text parameter.
        QTest::newRow("switch on with link") << "Bill ready" << "upi://pay?pa=x@y&am=10" << true
                                             << "Bill%20ready%0A%0APay%20the%20due%20amount%20at%20upi%3A%2F%2Fpay%3Fpa%3Dx%40y%26am%3D10";
    }
    void link()
    {
        QFETCH(QString, message);
        QFETCH(QString, paymentLink);
        QFETCH(bool, linkSwitch);
        QFETCH(QString, text);
        // The switch is a shared static, so every row sets it, false included, and does not depend
        // on the row before.
        StoreSettings::qrPaymentLinkForWhatsappMessage = linkSwitch;
        QCOMPARE(sentLink(QStringLiteral("9876543210"), message, paymentLink),
                 QStringLiteral("https://wa.me/919876543210/?text=") + text);
        QCOMPARE(m_platform.urls->opened.size(), 1);
        // The text reads back as the message that was sent.
        const QString back = QUrl::fromPercentEncoding(text.toLatin1());
        // A prefix check, not equality, because with the switch on the payment sentence comes
        // after the message.
        QVERIFY(back.startsWith(message));
    }

    void baseAddressIsASetting()
    {
        WhatsAppController::setClickToChatBaseUrl(QStringLiteral("http://127.0.0.1:9/chat"));
        // The configured address has no slash at its end, so the one before the number comes from
        // the controller.
        QCOMPARE(sentLink(QStringLiteral("9876543210"), QStringLiteral("hi"), QString()),
                 QStringLiteral("http://127.0.0.1:9/chat/919876543210/?text=hi"));
    }

    void emptyMessageOpensNothing()
    {
        // Counting the buffered lines first lets the test look at just those this send adds.
        const int before = static_cast<int>(Logger::bufferedLines().size());
        waitForTask(m_controller.sendWhatsAppMessageUtilFunction(QStringLiteral("9876543210"), QString(),
                                                                 QStringLiteral("upi://pay")));
        QVERIFY(m_platform.urls->opened.isEmpty());
        const QStringList lines = Logger::bufferedLines().mid(before);
        // A payment link is passed too, but without a message nothing is opened and a single line
        // is logged.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral(" Message is empty. Aborting WhatsApp message send.")));
    }

    void linkTheSystemCannotOpen()
    {
        auto refusing = std::make_unique<RefusingLauncher>();
        // Taken before the move, after which refusing no longer owns the launcher and cannot be
        // used to read asked.
        RefusingLauncher *launcher = refusing.get();
        PlatformServices::setUrls(std::move(refusing));
        waitForTask(m_controller.sendWhatsAppMessageUtilFunction(QStringLiteral("9876543210"), QStringLiteral("Hi there"),
                                                                 QString()));
        // One attempt is expected: a refusal leads to a log line with the full link, not to a
        // retry.
        QCOMPARE(launcher->asked.size(), 1);
        const QString link = QStringLiteral("https://wa.me/919876543210/?text=Hi%20there");
        QVERIFY(Logger::bufferedLines().last().endsWith(QStringLiteral("Could not launch ") + link));
    }
};

QTEST_MAIN(TestWhatsAppController)
#include "test_whatsapp_controller.moc"
