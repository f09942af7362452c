/*
 * Drives the date picker as a user would: a coroutine awaits getSelectedDate on a plain window
 * while the test body finds the opened dialog and works it. Both sides share the test's locals by
 * reference, and the done flag tells when the awaited result has been stored. One test accepts a
 * date, the other leaves with Escape.
 */
#include "core/calculations/date_selection.h"
#include "widgets/dates/date_picker_dialog.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

class TestDatePicker : public QObject {
    Q_OBJECT
private:
    // Polls every 10 ms for up to 3 s. A dialog that exists but is not yet visible counts as not
    // found, and null comes back on timeout, so callers check it first.
    DatePickerDialog *openDialog(QWidget &window)
    {
        DatePickerDialog *d = nullptr;
        QDeadlineTimer deadline(3000);
        while (!d && !deadline.hasExpired()) {
            QTest::qWait(10);
            d = window.findChild<DatePickerDialog *>();
            if (d && !d->isVisible())
                d = nullptr;
        }
        return d;
    }

private Q_SLOTS:
    void pickedDayAsText()
    {
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        std::optional<QString> result = QStringLiteral("unset");
        bool done = false;
        // The captures live in the lambda object, so run must stay in scope until the coroutine
        // ends.
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await getSelectedDate(&window, QDate(2030, 1, 1), QDate(2000, 1, 1), field);
            done = true;
        };
        auto task = run();
        DatePickerDialog *dialog = openDialog(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->dateEdit()->minimumDate(), QDate(2000, 1, 1));
        dialog->dateEdit()->setDate(QDate(2025, 3, 5));
        dialog->accept();
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("5-3-2025")));
        QTRY_VERIFY(field->hasFocus() || !window.isActiveWindow());
    }

    void cancelledGivesNothing()
    {
        QWidget window;
        window.show();
        // The preset text differs from nullopt, so an untouched result cannot pass as a cancelled
        // one.
        std::optional<QString> result = QStringLiteral("unset");
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await getSelectedDate(&window);
            done = true;
        };
        auto task = run();
        DatePickerDialog *dialog = openDialog(window);
        QVERIFY(dialog);
        // The default range reaches twenty years past today.
        QCOMPARE(dialog->dateEdit()->maximumDate(), DateSelection::defaultFinalDate());
        QVERIFY(dialog->dateEdit()->maximumDate() > QDate::currentDate());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(done);
        QVERIFY(!result.has_value());
    }
};

QTEST_MAIN(TestDatePicker)
#include "test_date_picker.moc"
