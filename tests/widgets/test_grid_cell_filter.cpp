// The input filter of the bill and purchase grids' number cells.
#include "widgets/table/grid_cell_filter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

// QTest columns and QFETCH look a value up by its meta type, so the enum has to be registered
// before it can be a column.
Q_DECLARE_METATYPE(GridCellFilter::Kind)

class TestGridCellFilter : public QObject {
    Q_OBJECT

private slots:
    void filterKeepsTheLongestFittingBeginning_data()
    {
        QTest::addColumn<GridCellFilter::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("typedKept");
        using K = GridCellFilter::Kind;
        // Pasted, the text is cut at the first character that does not fit;
        // typed, each refused key is dropped and the next one may fit again.
        QTest::newRow("third decimal dropped") << K::Decimal << "12.345" << "12.34" << "12.34";
        QTest::newRow("stray letter") << K::Decimal << "5a" << "5" << "5";
        // Pasting stops at the second point and keeps "1.2". Typing loses only that point, and the
        // 3 then fits as the second decimal, giving "1.23".
        QTest::newRow("second point") << K::Decimal << "1.2.3" << "1.2" << "1.23";
        QTest::newRow("leading point") << K::Decimal << ".5" << ".5" << ".5";
        QTest::newRow("letter first") << K::Decimal << "a12" << "" << "12";
        QTest::newRow("minus sign") << K::Decimal << "-5" << "" << "5";
        QTest::newRow("blank inside") << K::Decimal << "1 2" << "1" << "12";
        QTest::newRow("plain number") << K::Decimal << "150" << "150" << "150";
        QTest::newRow("digits: point ends it") << K::Digits << "12.5" << "12" << "125";
        QTest::newRow("digits: letters") << K::Digits << "3x4" << "3" << "34";
        // Unicode counts U+0663 as a digit, so a test such as QChar::isDigit would let it in; the
        // filter must accept only 0 to 9.
        QTest::newRow("digits: arabic-indic digit is not ours") << K::Digits << QString::fromUtf8("1\u0663") << "1" << "1";
        QTest::newRow("digits: empty") << K::Digits << "" << "" << "";
    }

    void filterKeepsTheLongestFittingBeginning()
    {
        QFETCH(GridCellFilter::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, typedKept);
        QCOMPARE(GridCellFilter::filtered(kind, text), kept);

        QLineEdit typed;
        typed.setValidator(new GridCellFilter(kind, &typed));
        // One event per character makes the validator judge each key against the text accepted so
        // far. QLineEdit inserts the event's text, so the key code does not matter.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&typed, &press);
        }
        QCOMPARE(typed.text(), typedKept);
        QLineEdit pasted;
        pasted.setValidator(new GridCellFilter(kind, &pasted));
        // QLineEdit undoes an insert as a whole when its validator answers Invalid, so a kept
        // beginning means the filter shortened the text and did not refuse it.
        pasted.insert(text);
        QCOMPARE(pasted.text(), kept);
        QApplication::clipboard()->setText(text);
        QLineEdit clipboard;
        clipboard.setValidator(new GridCellFilter(kind, &clipboard));
        clipboard.paste();
        QCOMPARE(clipboard.text(), kept);
    }
};

QTEST_MAIN(TestGridCellFilter)
#include "test_grid_cell_filter.moc"
