/*
 * Checks how a saved draft's JSON record becomes the summary held by SalesDraftModel. Each case
 * parses a JSON text, passes the object to setDataFromJson() and compares name, mobile number,
 * line count and total. Missing parts must give empty texts and zeros.
 */
#include "sales/model/sales_draft_model.h"

#include <QJsonDocument>
#include <QtTest>

class TestSalesDraftModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromDraftRecord_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("total");
        QTest::newRow("full") << R"({"draftID":"D1","userDetails":{"name":"Asha","mobileNo":"+919800000001"},
            "medicineArray":[{"totalAmount":120.5},{"totalAmount":30}]})"
                              << "Asha" << "+919800000001" << 2 << 150.5;
        // Amounts may be numbers or numeric text. "abc" and the missing amount add 0, leaving
        // 12.5, yet all three lines count.
        QTest::newRow("lines without amounts add 0") << R"({"userDetails":{"name":"B"},
            "medicineArray":[{"totalAmount":"abc"},{},{"totalAmount":"12.5"}]})"
                                                     << "B" << "" << 3 << 12.5;
        QTest::newRow("no lines") << R"({"draftID":"D3"})" << "" << "" << 0 << 0.0;
        // An object in place of the list counts as no lines, so its 5 is ignored.
        QTest::newRow("lines not a list") << R"({"medicineArray":{"totalAmount":5}})" << "" << "" << 0 << 0.0;
    }
    void fromDraftRecord()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(int, count);
        QFETCH(double, total);
        const SalesDraftModel d = SalesDraftModel::setDataFromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(d.name, name);
        QCOMPARE(d.mobileNo, mobile);
        QCOMPARE(d.itemCount, count);
        QCOMPARE(d.totalAmount, total);
    }
};

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestSalesDraftModel)
#include "test_sales_draft_model.moc"
