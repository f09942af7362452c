// The supplier filter: a name counts only when picked from the list, never as merely typed;
// the apply mode filters its table itself, the select mode hands the name back.
#include "inventory/by_expiry/views/supplier_filter_dialog.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "support/wait_for.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/search/common_search.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <optional>

using namespace InventoryByExpiry;

namespace {

// The mix of cases and places is deliberate: "med" opens the first and third names, sits inside
// "Amedo", and occurs twice in the first name, which is still listed once. The order matters too,
// since the tests expect options in this order.
const QStringList kNames{"Medorra Medical Agencies", "Sunline Pharma", "MEDIKAY Distributors", "Kesar Traders",
                         "Amedo Wholesale"};

} // namespace

// Each test starts select() or apply() as a coroutine task, finds the dialog that it opened,
// drives it with simulated keys and clicks, and only then waits for the task to read its result.
// Three outcomes are told apart: a picked name, an empty string when the button is pressed without
// a pick, and nullopt when the dialog is closed.
class TestSupplierFilterDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Finds the open dialog by its type in the fixture's window, so select() or apply() must have
    // been started first. Callers check the pointer before using it.
    SupplierFilterDialog *dialogNow() { return openDialog<SupplierFilterDialog>(m_fixture->window()); }

    static QLineEdit *field(SupplierFilterDialog *dialog) { return dialog->search()->field(); }

    // Types the text and waits for its options to be taken.
    static void typeInto(SupplierFilterDialog *dialog, const QString &text)
    {
        // The spy has to exist before the first key is sent, or a change signalled during the
        // typing would be missed.
        QSignalSpy taken(dialog->search(), &CommonSearchBase::optionsChanged);
        QTest::keyClicks(field(dialog), text);
        // wait() only sees signals that arrive after it is called. If the options already changed
        // while the keys were being sent, it times out with false, and the signals the spy has
        // recorded settle the check instead. A text without matches must signal as well, since
        // "xyz" comes through here.
        QVERIFY(taken.wait(1000) || !taken.isEmpty());
    }

    static QStringList shownOptions(SupplierFilterDialog *dialog)
    {
        // Labels are read by index, so comparing the result checks the number and order of the
        // options as well as their text.
        QStringList shown;
        for (int i = 0; i < dialog->search()->optionCount(); ++i)
            shown.append(dialog->search()->optionLabelAt(i));
        return shown;
    }

private Q_SLOTS:
    // QtTest runs this before each data row, not just each function, so no dialog or page carries
    // over from one row to the next.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void optionsForTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("options");
        // An empty field offers nothing, rather than the whole list.
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("three letters anywhere, any case")
            << "MED" << QStringList{"Medorra Medical Agencies", "MEDIKAY Distributors", "Amedo Wholesale"};
        QTest::newRow("inside a word") << "arm" << QStringList{"Sunline Pharma"};
        QTest::newRow("none") << "xyz" << QStringList();
        // The text is matched as one piece: the end of "Kesar", the blank and the start of
        // "Traders". If its letters were looked up separately, "MEDIKAY Distributors" would match
        // too, as it has both an r and a t.
        QTest::newRow("a blank counts") << "r T" << QStringList{"Kesar Traders"};
    }
    void optionsForTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, options);
        // The matching rule is checked first on the static function, without a dialog, so a
        // failure here points to the rule and not to the widgets.
        QCOMPARE(SupplierFilterDialog::optionsFor(kNames, typed), options);
        // The dialog lists the same, in the list's order.
        auto asked = SupplierFilterDialog::select(m_fixture->pushPage(), kNames);
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        QCOMPARE(dialog->button()->text(), QStringLiteral("Select"));
        // Focus may arrive only once events are processed, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(field(dialog)->hasFocus());
        // With an empty text no key is sent, and typeInto() would wait for a change that nothing
        // sets off.
        if (!typed.isEmpty())
            typeInto(dialog, typed);
        QCOMPARE(shownOptions(dialog), options);
        QCOMPARE(dialog->search()->isListShown(), !options.isEmpty());
        dialog->reject();
        // Rejecting gives nullopt, which is different from the empty string that the button gives
        // without a pick.
        QCOMPARE(waitForTask(std::move(asked)), std::nullopt);
    }

    // A name typed in full and not picked is not used: select gives "", apply clears the filter.
    void typedButNotPicked_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("select") << false;
        QTest::newRow("apply") << true;
    }
    void typedButNotPicked()
    {
        QFETCH(bool, apply);
        QStringList filtered;
        // The callback records each call in filtered by reference, so filtered is declared first
        // and outlives the target and the tasks.
        SupplierFilterTarget target{kNames, [&filtered](const QString &name) { filtered.append(name); }};
        QWidget *page = m_fixture->pushPage();
        // The two modes return tasks of different types, so there is an optional for each and only
        // the one under test is filled. A QCoro task starts running as soon as it is created,
        // which is how the dialog comes to be open below.
        std::optional<QCoro::Task<std::optional<QString>>> asked;
        std::optional<QCoro::Task<void>> applied;
        if (apply)
            applied.emplace(SupplierFilterDialog::apply(page, target));
        else
            asked.emplace(SupplierFilterDialog::select(page, kNames));
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        typeInto(dialog, "Sunline Pharma");
        // The typed text equals the only option, and even that exact match does not make it a
        // pick.
        QCOMPARE(shownOptions(dialog), QStringList{"Sunline Pharma"});
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        if (apply) {
            waitForTask(std::move(*applied));
            // One entry holding an empty string means the filter was called exactly once, with no
            // name. An empty list would mean it was not called at all.
            QCOMPARE(filtered, QStringList{""});
        } else {
            QCOMPARE(waitForTask(std::move(*asked)), std::optional<QString>(""));
            QVERIFY(filtered.isEmpty());
        }
    }

    // Enter picks the highlighted name and moves to the button; a second Enter presses it.
    void pickedByKeys_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("select") << false;
        QTest::newRow("apply") << true;
    }
    void pickedByKeys()
    {
        QFETCH(bool, apply);
        QStringList filtered;
        SupplierFilterTarget target{kNames, [&filtered](const QString &name) { filtered.append(name); }};
        QWidget *page = m_fixture->pushPage();
        std::optional<QCoro::Task<std::optional<QString>>> asked;
        std::optional<QCoro::Task<void>> applied;
        if (apply)
            applied.emplace(SupplierFilterDialog::apply(page, target));
        else
            asked.emplace(SupplierFilterDialog::select(page, kNames));
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        QCOMPARE(dialog->button()->text(), apply ? QStringLiteral("Apply") : QStringLiteral("Select"));
        QTRY_VERIFY(field(dialog)->hasFocus());
        typeInto(dialog, "med");
        // "med" lists Medorra, MEDIKAY and Amedo in that order. The highlight starts on the first,
        // so one Down moves it to MEDIKAY.
        QTest::keyClick(field(dialog), Qt::Key_Down);
        QTest::keyClick(field(dialog), Qt::Key_Return);
        QCOMPARE(dialog->pickedName(), QStringLiteral("MEDIKAY Distributors"));
        QTRY_VERIFY(dialog->button()->hasFocus());
        // The first Enter must leave the dialog open, so that the user can still change the choice
        // before confirming.
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->button(), Qt::Key_Return);
        if (apply) {
            waitForTask(std::move(*applied));
            QCOMPARE(filtered, QStringList{"MEDIKAY Distributors"});
        } else {
            QCOMPARE(waitForTask(std::move(*asked)), std::optional<QString>("MEDIKAY Distributors"));
        }
    }

    // Enter with no list shown goes to the button without picking anything.
    void enterWithoutAListMovesToTheButton()
    {
        auto asked = SupplierFilterDialog::select(m_fixture->pushPage(), kNames);
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        // No name contains "xyz", so there is no highlighted option for Enter to take.
        typeInto(dialog, "xyz");
        QTest::keyClick(field(dialog), Qt::Key_Return);
        QTRY_VERIFY(dialog->button()->hasFocus());
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->button(), Qt::Key_Return);
        QCOMPARE(waitForTask(std::move(asked)), std::optional<QString>(""));
    }

    // A pick stands only while the field shows it: typing on makes it no pick.
    void typingAfterAPickUndoesIt()
    {
        auto asked = SupplierFilterDialog::select(m_fixture->pushPage(), kNames);
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        typeInto(dialog, "kes");
        // No Down is needed here: the single match is already highlighted.
        QTest::keyClick(field(dialog), Qt::Key_Return);
        QCOMPARE(dialog->pickedName(), QStringLiteral("Kesar Traders"));
        // Picking moves the focus to the button, so the field has to get it back before it is
        // edited.
        field(dialog)->setFocus();
        // Removing one letter leaves "Kesar Trader", which is no longer the picked name, so
        // pickedName() falls back to empty.
        QTest::keyClick(field(dialog), Qt::Key_Backspace);
        QCOMPARE(dialog->pickedName(), QString());
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(waitForTask(std::move(asked)), std::optional<QString>(""));
    }

    // Without a list no option ever appears.
    void noListNoOptions()
    {
        auto asked = SupplierFilterDialog::select(m_fixture->pushPage(), std::nullopt);
        SupplierFilterDialog *dialog = dialogNow();
        QVERIFY(dialog);
        // The letter occurs in each of kNames, but this dialog was given nullopt instead of a list
        // and has nothing to match it with.
        typeInto(dialog, "a");
        QCOMPARE(dialog->search()->optionCount(), 0);
        QVERIFY(!dialog->search()->isListShown());
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(waitForTask(std::move(asked)), std::optional<QString>(""));
    }

    // The close icon, Escape and a click beside it give nothing and filter nothing.
    void closingTouchesNoFilter_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("close icon") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("click beside") << 2;
    }
    void closingTouchesNoFilter()
    {
        QFETCH(int, how);
        QStringList filtered;
        // Both modes run in each row and share filtered. Each pass waits for its task to finish
        // before the next opens a dialog, so dialogNow() has one dialog to find.
        for (const bool apply : {false, true}) {
            QWidget *page = m_fixture->pushPage();
            std::optional<QCoro::Task<std::optional<QString>>> asked;
            std::optional<QCoro::Task<void>> applied;
            if (apply)
                applied.emplace(SupplierFilterDialog::apply(
                    page, {kNames, [&filtered](const QString &name) { filtered.append(name); }}));
            else
                asked.emplace(SupplierFilterDialog::select(page, kNames));
            SupplierFilterDialog *dialog = dialogNow();
            QVERIFY(dialog);
            // A name is picked before closing, so a close that wrongly used the pick would show up
            // as a result or a filter call.
            typeInto(dialog, "sun");
            QTest::keyClick(field(dialog), Qt::Key_Return);
            QCOMPARE(dialog->pickedName(), QStringLiteral("Sunline Pharma"));
            // Escape is sent to the dialog itself, not to the field. The last case clicks the
            // dialog near its top-left corner, at (3, 3), which has to count as beside its
            // content.
            if (how == 0)
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            // The apply task returns no value, so waiting only shows that it ends. Whether it
            // filtered is read from filtered after the loop.
            if (apply)
                waitForTask(std::move(*applied));
            else
                QCOMPARE(waitForTask(std::move(*asked)), std::nullopt);
        }
        QVERIFY(filtered.isEmpty());
    }
};

QTEST_MAIN(TestSupplierFilterDialog)
#include "test_supplier_filter_dialog.moc"
