/*
 * Checks text, input, table-header, network and page-closing widgets by building each one directly
 * and reading back its state. Qt Test calls init before each test function and each data row, so
 * static state starts the same way every time. Functions ending in _data fill a table whose rows
 * the function of the same base name then fetches. Keyboard tests send key events to the inner
 * editors, and results that may arrive through the event loop are polled with the QTRY macros.
 */
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "widgets/close_action.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/fields/text_to_text_editing_widget.h"
#include "widgets/network_state.h"
#include "widgets/responsive.h"
#include "widgets/table/sales_columns.h"
#include "widgets/text/elided_label.h"
#include "widgets/text/fitted_label.h"
#include "widgets/text/text_widget.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Gives the fixed answer chosen at construction. networkState hands an instance to
// PlatformServices through a unique_ptr, so the test keeps no pointer to it.
class FakeConnectivity : public ConnectivityService {
public:
    explicit FakeConnectivity(bool online) : m_online(online) {}
    bool isOnline() const override { return m_online; }

private:
    bool m_online;
};

// Validator shared by the field tests: an error text means refused, nullopt means accepted. The
// text is trimmed first, so a string of spaces is refused just like an empty one.
std::optional<QString> required(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}
} // namespace

class TestFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The scale factor is written after init so that 1.0 holds whatever init set. The pixel
        // sizes compared below, such as a label width of 120, rely on it.
        Responsive::init(390);
        Responsive::widthScaleFactor = 1.0;
        // networkState counts buffered log lines and has a row with no connectivity service, so
        // neither may carry over from an earlier test.
        Logger::resetForTesting();
        PlatformServices::clear();
    }

    void textWidgetCutsLongTextAtThreeLines()
    {
        const QString longText = QStringLiteral("Paracetamol 500 mg tablets strip of fifteen, to be taken after food "
                                                "twice a day for five days unless the doctor says otherwise");
        // Height comes before width here: the next test passes 80, 300 and expects QSize(300, 80).
        // This text therefore has 120 pixels per line, too few for it to fit on three lines.
        TextWidget widget(80, 120, longText, TextStyle{Qt::black, 12, 400});
        const QStringList lines = widget.shownLines();
        QCOMPARE(lines.size(), 3);
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        const QFontMetricsF fm(widget.style().font());
        // Advances are fractional, so half a pixel above the 120 limit is tolerated. The font is
        // taken from the widget's own style so that the test measures what the widget wrapped
        // with.
        for (const QString &line : lines)
            QVERIFY(fm.horizontalAdvance(line) <= 120.5);
        QVERIFY(!lines.first().endsWith(QChar(0x2026)));
    }

    void textWidgetKeepsShortText()
    {
        TextWidget widget(80, 300, QStringLiteral("Dolo 650"), TextStyle{Qt::black, 12, 400});
        QCOMPARE(widget.shownLines(), QStringList{QStringLiteral("Dolo 650")});
        QCOMPARE(widget.size(), QSize(300, 80));
    }

    void textWidgetMarksDroppedLinesOfShortParagraphs()
    {
        // Each one-letter paragraph fits easily in 200 pixels, so only the limit of three lines
        // cuts this text. The last line kept must still end in the ellipsis, because "d" was
        // dropped.
        const QStringList lines = TextWidget::wrapLines(QStringLiteral("a\nb\nc\nd"), TextStyle{Qt::black, 12, 400}.font(), 200, 3);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void elidedLabelCutsToItsWidth()
    {
        ElidedLabel label(QStringLiteral("Sri Venkateshwara Pharma Distributors Private Limited"));
        label.resize(80, 20);
        label.show();
        // Only the drawn text is shortened to the 80 pixels; the whole name stays available
        // through fullText and the tooltip.
        QVERIFY(label.isElided());
        QVERIFY(label.shownText().endsWith(QChar(0x2026)));
        QCOMPARE(label.fullText(), QStringLiteral("Sri Venkateshwara Pharma Distributors Private Limited"));
        QCOMPARE(label.toolTip(), label.fullText());
    }

    void fittedLabelShrinksItsFontUntilTheTextFits_data()
    {
        // The starting font is 16 pixels high in both rows. At 600 wide the text must keep that
        // size, and at 90 it must come out smaller.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("wide box keeps the size") << 600 << false;
        QTest::newRow("narrow box shrinks it") << 90 << true;
    }

    void fittedLabelShrinksItsFontUntilTheTextFits()
    {
        QFETCH(int, width);
        QFETCH(bool, shrunk);
        FittedLabel label(QStringLiteral("Total Inventory in hand"));
        QFont font = label.font();
        font.setPixelSize(16);
        label.setFont(font);
        label.resize(width, 30);
        label.show();
        const QFont shown = label.shownFont();
        // QFontInfo reports the font actually resolved, not just the one requested. The comparison
        // yields a bool, so one line serves both rows: 16 < 16 is false for the wide box.
        QCOMPARE(QFontInfo(shown).pixelSize() < 16, shrunk);
        QVERIFY(QFontMetricsF(shown).horizontalAdvance(label.text()) <= label.contentsRect().width());
        // The fit must come from the font alone; the text itself is neither cut nor elided.
        QCOMPARE(label.text(), QStringLiteral("Total Inventory in hand"));
    }

    void supplierFieldCharLimitRefusesFifthCharacter()
    {
        // The sixth argument asks for autofocus and the seventh turns on the limit of four
        // characters. The field comes back without a parent, so the unique_ptr below owns it.
        auto *field = registerSupplierTextField(QStringLiteral("Rack No"), QStringLiteral("Rack"), {}, 100, 120, false,
                                                true);
        std::unique_ptr<QWidget> owner(field);
        field->show();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("12345"));
        QCOMPARE(field->text(), QStringLiteral("1234"));
        // Setting text from code takes another path than typing, and the limit must hold there
        // too: seven letters are cut to the first four.
        field->setText(QStringLiteral("ABCDEFG"));
        QCOMPARE(field->text(), QStringLiteral("ABCD"));
    }

    void supplierFieldMultiLineCharLimit()
    {
        std::unique_ptr<RegisterSupplierTextField> field(
            registerSupplierTextField(QStringLiteral("Box"), {}, {}, 100, 120, false, true, 3));
        QVERIFY(field->textEdit());
        // With three lines requested the field holds a text edit instead of a line edit, and the
        // accessor of the absent editor returns null. Callers must pick the accessor that matches
        // the line count.
        QVERIFY(!field->lineEdit());
        field->show();
        field->textEdit()->setFocus();
        // QPlainTextEdit has no maximum length of its own, so the limit has to be enforced by the
        // field: "e" and "f" are dropped.
        QTest::keyClicks(field->textEdit(), QStringLiteral("abcdef"));
        QCOMPARE(field->text(), QStringLiteral("abcd"));
    }

    void supplierFieldValidation_data()
    {
        // The last row holds the exception: an empty read-only field passes, although the same
        // empty text fails when editable.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::newRow("editable empty") << false << QString() << true;
        QTest::newRow("editable filled") << false << QStringLiteral("Mumbai") << false;
        QTest::newRow("read-only empty") << true << QString() << false;
    }
    void supplierFieldValidation()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, text);
        QFETCH(bool, fails);
        // The validator captures this counter by reference, so it is declared before the field and
        // outlives it.
        int calls = 0;
        std::unique_ptr<RegisterSupplierTextField> field(registerSupplierTextField(
            QStringLiteral("City"), QStringLiteral("Enter city"),
            [&](const QString &t) {
                ++calls;
                return required(t);
            },
            100, 200, false, false, 1, readOnly));
        field->setText(text);
        // validate both returns the error and stores it for errorText; the two must agree, with an
        // empty string standing for no error.
        const auto error = field->validate();
        QCOMPARE(error.has_value(), fails);
        QCOMPARE(field->errorText(), fails ? QStringLiteral("Required") : QString());
        if (readOnly) {
            // Read-only fields pass because the validator is not called at all, not because it
            // accepts the text.
            QCOMPARE(calls, 0);
            QVERIFY(!field->lineEdit()->isEnabled());
            QVERIFY(field->lineEdit()->placeholderText().isEmpty());
        } else {
            QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("Enter city"));
        }
    }

    void supplierFieldAutofocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // This plain editor comes first in the layout, so focus on the field after it has to come
        // from the autofocus argument and not from its position.
        layout->addWidget(new QLineEdit);
        auto *field = registerSupplierTextField(QStringLiteral("Name"), {}, {}, 100, 200, true);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus may settle only after the window becomes active, hence the polling instead of a
        // single check.
        QTRY_VERIFY(field->lineEdit()->hasFocus());
    }

    void textToTextEditing()
    {
        // After the title come read-only, editing, field width and label width, as the checks
        // below show. The label adds the colon to the title itself.
        TextToTextEditingWidget widget(QStringLiteral("Column"), false, true, 80, 120, 800, 1000,
                                       [](const QString &t) { return required(t); });
        QCOMPARE(widget.labelWidget()->fullText(), QStringLiteral("Column:"));
        QCOMPARE(widget.labelWidget()->width(), 120);
        QCOMPARE(widget.field()->width(), 80);
        QVERIFY(widget.field()->styleSheet().contains(QStringLiteral("border-bottom: 1px solid black")));
        QVERIFY(widget.validate().has_value());
        widget.setText(QStringLiteral("B"));
        QVERIFY(!widget.validate().has_value());
        // Leaving editing mode removes the underline that marked the field as open for input.
        widget.setEditing(false);
        QVERIFY(!widget.field()->styleSheet().contains(QStringLiteral("border-bottom")));

        // No validator is passed here, so validate reports no error even though the text is empty.
        TextToTextEditingWidget readOnly(QStringLiteral("First row"), true, false, 0, 0, 800, 1000);
        QVERIFY(readOnly.field()->isReadOnly());
        QVERIFY(!readOnly.field()->isEnabled());
        QVERIFY(!readOnly.validate().has_value());
        // Edit turns a read-only field into an editable one and back.
        readOnly.setReadOnly(false);
        QVERIFY(!readOnly.field()->isReadOnly());
        QVERIFY(readOnly.field()->isEnabled());
        readOnly.setReadOnly(true);
        QVERIFY(readOnly.isReadOnly());
        QVERIFY(!readOnly.field()->isEnabled());
    }

    // Enter in the field does nothing: it never reaches the form around it (a
    // dialog's button), while other keys type as usual.
    void textToTextEnterDoesNothing()
    {
        QWidget form;
        int entersSeen = 0;
        // Installed on the form, this filter sees only key events delivered to the form itself,
        // which are those a child left unaccepted and Qt passed up to its parent. It returns
        // false, so it counts without consuming anything.
        struct EnterCounter : QObject {
            int *seen;
            explicit EnterCounter(int *s) : seen(s) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress) {
                    const int key = static_cast<QKeyEvent *>(event)->key();
                    if (key == Qt::Key_Return || key == Qt::Key_Enter)
                        ++*seen;
                }
                return false;
            }
        } counter(&entersSeen);
        // The form is the parent and deletes the widget.
        auto *widget = new TextToTextEditingWidget(QStringLiteral("Column"), false, true, 80, 120, 800, 1000, {}, &form);
        form.installEventFilter(&counter);
        int returns = 0;
        connect(widget->field(), &QLineEdit::returnPressed, this, [&returns] { ++returns; });
        QTest::keyClicks(widget->field(), QStringLiteral("AB"));
        // Return is the main key and Enter the keypad one; Qt gives them different codes, so both
        // are sent. Neither may emit returnPressed or reach the form.
        QTest::keyClick(widget->field(), Qt::Key_Return);
        QTest::keyClick(widget->field(), Qt::Key_Enter);
        QCOMPARE(widget->text(), QStringLiteral("AB"));
        QCOMPARE(returns, 0);
        QCOMPARE(entersSeen, 0);
    }

    void salesColumns_data()
    {
        // The extra column is the number of cells beyond the named ones. View mode still has the
        // delete cell and only hides its icon, while the compact grid has no such cell.
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<bool>("viewMode");
        QTest::addColumn<int>("extra");
        QTest::newRow("main grid") << false << false << 1;
        QTest::newRow("main grid, view mode") << false << true << 1;
        QTest::newRow("compact grid") << true << false << 0;
    }
    void salesColumns()
    {
        QFETCH(bool, smallSales);
        QFETCH(bool, viewMode);
        QFETCH(int, extra);
        const QStringList names{QStringLiteral("S.No."), QStringLiteral("Item Name"), QStringLiteral("Quantity"),
                                QStringLiteral("Aux")};
        int deletes = 0;
        // The cells come back as raw pointers, which the test deletes at the end. With four names
        // the main grid gives 4 + 1 = 5 cells and the compact one 4.
        QList<QWidget *> cells = createColumnsSalesCustomer(names, 500, 1000, viewMode, [&] { ++deletes; }, smallSales);
        QCOMPARE(cells.size(), names.size() + extra);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(cells.at(i)->objectName(), QStringLiteral("column:") + names.at(i));
            QCOMPARE(cells.at(i)->height(), 40);
        }
        // The quantity header is one cell made of several labels, and their order is checked along
        // with their texts.
        QStringList quantityTexts;
        for (QLabel *l : cells.at(2)->findChildren<QLabel *>())
            quantityTexts << l->text();
        QCOMPARE(quantityTexts, QStringList({QStringLiteral("Quantity"), QStringLiteral("Bulk"), QStringLiteral("|"),
                                             QStringLiteral("Loose")}));
        if (extra) {
            QWidget *last = cells.last();
            QCOMPARE(last->objectName(), QStringLiteral("column:delete"));
            QCOMPARE(last->width(), 50);
            auto *icon = last->findChild<QToolButton *>(QStringLiteral("deleteAllRows"));
            QVERIFY(icon);
            // The cell was never shown, so isVisible would be false in every row. isVisibleTo asks
            // whether the icon would appear if the cell did.
            QCOMPARE(icon->isVisibleTo(last), !viewMode);
            // click() also works on a hidden button as long as it is enabled, so the callback is
            // checked in view mode too.
            icon->click();
            QCOMPARE(deletes, 1);
        }
        qDeleteAll(cells);
    }

    void networkState_data()
    {
        // Service is 1 for online, 0 for offline and -1 for none registered. A missing service
        // must count as offline, and only the online case logs a second line.
        QTest::addColumn<int>("service");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("lines");
        QTest::newRow("online") << 1 << true << 2;
        QTest::newRow("offline") << 0 << false << 1;
        QTest::newRow("no service") << -1 << false << 1;
    }
    void networkState()
    {
        QFETCH(int, service);
        QFETCH(bool, expected);
        QFETCH(int, lines);
        if (service >= 0)
            PlatformServices::setConnectivity(std::make_unique<FakeConnectivity>(service == 1));
        // stateOfNetwork is awaitable; waitFor runs the event loop until its result is there.
        QCOMPARE(QCoro::waitFor(stateOfNetwork()), expected);
        const QStringList log = Logger::bufferedLines();
        QCOMPARE(log.size(), lines);
        // Matching only the end leaves room for a prefix in front of the message.
        QVERIFY(log.first().endsWith(QStringLiteral("checking the state of network")));
    }

    void closeActionPopsTheTopPageButNeverTheLast()
    {
        Navigator nav;
        auto *first = new QWidget;
        auto *second = new QWidget;
        auto *inner = new QWidget(second);
        nav.push(first);
        nav.push(second);
        QCOMPARE(nav.depth(), 2);
        // The call starts from a widget nested inside the page, so the navigator has to be found
        // by way of its parents. The pop may finish after the call returns.
        closeTopmostRoute(inner);
        QTRY_COMPARE(nav.depth(), 1);
        // One page is left now, and closing must leave the depth at 1.
        closeTopmostRoute(first);
        QCOMPARE(nav.depth(), 1);
    }

    void closeActionClosesTheOpenDialogFirst()
    {
        Navigator nav;
        auto *first = new QWidget;
        auto *second = new QWidget;
        nav.push(first);
        nav.push(second);
        nav.show();
        // The dialog is declared after its parent nav, so it is destroyed first and nav does not
        // try to delete a stack object. open() returns at once, unlike exec().
        QDialog dialog(&nav);
        dialog.open();
        QTRY_VERIFY(dialog.isVisible());
        QSignalSpy finished(&dialog, &QDialog::finished);
        closeTopmostRoute(second);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        // One call closes one thing: the dialog is rejected and both pages stay.
        QCOMPARE(nav.depth(), 2);
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestFields)
#include "test_fields.moc"
