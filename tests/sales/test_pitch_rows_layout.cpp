#include "sales/grid/pitch_rows_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// Rows of a long bill: placed at their slot's height whatever order they are
// made in, as wide as the grid, and the grid as tall as all its rows.
class TestPitchRowsLayout : public QObject {
    Q_OBJECT

    // A row with cells of its own, as a bill row has: laying it out can ask
    // its grid to lay out again.
    static QWidget *rowIn(QWidget *host)
    {
        auto *row = new QWidget(host);
        row->setFixedHeight(30);
        auto *cells = new QHBoxLayout(row);
        cells->addWidget(new QLabel(QStringLiteral("Dolomax 25 10 Tablets")));
        cells->addWidget(new QLineEdit(QStringLiteral("12")));
        return row;
    }

private Q_SLOTS:
    void rowsStandAtTheirSlotsAsWideAsTheHost()
    {
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto *host = new QWidget;
        auto *rows = new PitchRowsLayout(host);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(1);
        rows->setRowHeight(30);
        rows->setSlotCount(100);
        scroll.setWidget(host);
        scroll.resize(400, 200);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));

        // Made out of order, as scrolling and focus make them; shown after placing.
        QList<QPointer<QWidget>> made;
        for (int slot : {3, 0, 1, 60}) {
            QWidget *row = rowIn(host);
            rows->placeWidget(row, slot);
            row->show();
            made.append(row);
        }
        // Right by the first paint.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(made.at(0)->geometry(), QRect(0, 3 * 31, host->width(), 30));
        QCOMPARE(made.at(1)->geometry(), QRect(0, 0, host->width(), 30));
        QCOMPARE(made.at(2)->geometry(), QRect(0, 31, host->width(), 30));
        QCOMPARE(made.at(3)->y(), 60 * 31);
        QVERIFY(host->width() > 300);
        // Tall as every row, made or not: the scroll bar covers the whole bill.
        QCOMPARE(host->height(), 100 * 31 - 1);
        QCOMPARE(scroll.verticalScrollBar()->maximum(), host->height() - scroll.viewport()->height());

        // Wider grid, wider rows; a row moved follows its slot; one taken out leaves a gap.
        scroll.resize(600, 200);
        QTRY_COMPARE(made.at(0)->width(), host->width());
        QVERIFY(host->width() > 500);
        rows->placeWidget(made.at(3), 5);
        rows->removeWidget(made.at(1));
        QTRY_COMPARE(made.at(3)->geometry(), QRect(0, 5 * 31, host->width(), 30));
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->slotOf(made.at(1)), -1);
        QCOMPARE(rows->slotOf(made.at(3)), 5);

        // Fewer rows, a shorter grid.
        rows->setSlotCount(10);
        QTRY_COMPARE(host->minimumSizeHint().height(), 10 * 31 - 1);
    }
};

QTEST_MAIN(TestPitchRowsLayout)
#include "test_pitch_rows_layout.moc"
