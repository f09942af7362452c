/*
 * Checks a list model of checkable filter values, mostly through the same index, data and setData
 * calls a view makes. Ticks belong to values and not to rows, so they survive filtering and apply
 * to every row with that value. Filtering resets the model and renumbers the rows, while the
 * ticked values keep their own order. Signal spies check that changes are reported once per
 * affected row and that calls without effect stay silent.
 */
#include "widgets/menus/filter_values_model.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Lists the rows as a view would see them now, so filtered-out values are missing.
QStringList shown(const FilterValuesModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r).data().toString();
    return out;
}

// An invalid index yields an empty variant, which converts to 0, the value of Qt::Unchecked. A row
// out of range therefore reads as unticked.
Qt::CheckState state(const FilterValuesModel &model, int row)
{
    return Qt::CheckState(model.index(row).data(Qt::CheckStateRole).toInt());
}
} // namespace

class TestFilterValuesModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAreCheckableValues()
    {
        FilterValuesModel model({QStringLiteral("Paid"), QStringLiteral("Unpaid")});
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(Qt::DisplayRole).toString(), QStringLiteral("Paid"));
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), QStringLiteral("Paid"));
        QVERIFY(model.flags(first) & Qt::ItemIsUserCheckable);
        QCOMPARE(state(model, 0), Qt::Unchecked);

        // The two signals serve different listeners: dataChanged tells views which row to repaint,
        // while tickedChanged reports that the set of ticks changed.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy ticked(&model, &FilterValuesModel::tickedChanged);
        QVERIFY(model.setData(first, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(state(model, 0), Qt::Checked);
        QCOMPARE(changed.size(), 1);
        // The first argument of the first emission is the top-left index of the changed range.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(ticked.size(), 1);
        // Other roles change nothing; ticking a ticked value is no change.
        QVERIFY(!model.setData(first, QStringLiteral("x"), Qt::EditRole));
        model.setTicked(QStringLiteral("Paid"), true);
        QCOMPARE(ticked.size(), 1);
        QVERIFY(!model.index(5).isValid());
    }

    void tickedInTheOrderTicked()
    {
        FilterValuesModel model({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // After c, a, b the untick removes c and leaves a, b; ticking it again appends it, giving
        // a, b, c. A value does not get its old place back.
        model.setTicked(QStringLiteral("c"), true);
        model.setTicked(QStringLiteral("a"), true);
        model.setTicked(QStringLiteral("b"), true);
        model.setTicked(QStringLiteral("c"), false);
        model.setTicked(QStringLiteral("c"), true);
        QCOMPARE(model.tickedValues(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // A value that is not listed can still be ticked (an applied value
        // that the column no longer offers) and goes on to Apply.
        model.setTicked(QStringLiteral("gone"), true);
        QCOMPARE(model.tickedValues().last(), QStringLiteral("gone"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.clearTicked();
        QVERIFY(!model.hasTicked());
        // Three shown values were ticked, yet clearing them is reported by a single dataChanged.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state(model, 2), Qt::Unchecked);
    }

    void filterHidesButKeepsTicks()
    {
        FilterValuesModel model({QStringLiteral("Apollo"), QStringLiteral("Medplus"), QStringLiteral("apollo north"),
                                 QStringLiteral("Wellness")});
        model.setTicked(QStringLiteral("Medplus"), true);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The match ignores case and finds both spellings. It keeps two of the four rows, with one
        // model reset.
        model.setFilterText(QStringLiteral("APOLLO"));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(shown(model), (QStringList{QStringLiteral("Apollo"), QStringLiteral("apollo north")}));
        // "apollo north" was row 2 and is now row 1, so row numbers from before a filter change
        // must not be reused. A hidden value has no rows at all but stays ticked.
        QCOMPARE(model.valueAt(1), QStringLiteral("apollo north"));
        QVERIFY(model.rowsOf(QStringLiteral("Medplus")).isEmpty());
        QCOMPARE(model.rowsOf(QStringLiteral("apollo north")), QList<int>{1});
        QVERIFY(model.isTicked(QStringLiteral("Medplus")));

        // Ticking a shown value reports its row as shown now.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setTicked(QStringLiteral("apollo north"), true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        // A hidden one changes no row.
        model.setTicked(QStringLiteral("Wellness"), true);
        QCOMPARE(changed.size(), 1);

        // An empty filter shows everything again. Rows 1 and 3 are Medplus, ticked before the
        // filter, and Wellness, ticked while hidden.
        model.setFilterText(QString());
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(state(model, 1), Qt::Checked);
        QCOMPARE(state(model, 3), Qt::Checked);
        QCOMPARE(model.tickedValues(), (QStringList{QStringLiteral("Medplus"), QStringLiteral("apollo north"),
                                                    QStringLiteral("Wellness")}));
    }

    void aValueListedTwiceTicksBothRows()
    {
        // The value "x" sits in rows 0 and 2. Ticking row 2 also ticks row 0, so dataChanged comes
        // twice, but the value is listed only once among the ticked ones.
        FilterValuesModel model({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
        QCOMPARE(model.rowsOf(QStringLiteral("x")), (QList<int>{0, 2}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(state(model, 0), Qt::Checked);
        QCOMPARE(model.tickedValues(), QStringList{QStringLiteral("x")});
    }
};

QTEST_MAIN(TestFilterValuesModel)
#include "test_filter_values_model.moc"
