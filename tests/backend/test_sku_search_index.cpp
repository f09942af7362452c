// The item search index is written with the SKUs: a changed, removed or
// earlier-stored SKU is found as the catalogue now holds it.
#include "database.h"
#include "sku_search_index.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {

StoredDocument sku(const QString &id, const QString &name, const QString &salt, const QJsonValue &barcode)
{
    StoredDocument record;
    record.id = id;
    record.storeID = QStringLiteral("STR-0001");
    record.doc = QJsonObject{{"skuID", id}, {"medicine_name", name}, {"skuName", name}, {"salt_composition", salt}};
    if (barcode.isString())
        record.doc.insert("barcode", barcode);
    else if (barcode.isArray())
        record.doc.insert("barcodes", barcode);
    return record;
}

StoredDocument batch(const QString &id, const QString &skuID, const QJsonValue &packs, const QJsonValue &loose,
                     const QString &batchID = QStringLiteral("LOT1"), const QString &storeID = QStringLiteral("STR-0001"))
{
    StoredDocument record;
    record.id = id;
    record.storeID = storeID;
    record.doc = QJsonObject{{"inventoryID", id}, {"skuID", skuID}, {"batchID", batchID}, {"storeID", storeID}};
    if (!packs.isUndefined())
        record.doc.insert("sellableInventory", packs);
    if (!loose.isUndefined())
        record.doc.insert("looseInventoryDetails", QJsonObject{{"sellableInventory", loose}});
    return record;
}

} // namespace

class TestSkuSearchIndex : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<Database>();
        m_db->open(m_dir.filePath(QStringLiteral("index-%1.sqlite").arg(QDateTime::currentMSecsSinceEpoch())));
    }
    void cleanup() { m_db.reset(); }

    void aRewrittenSkuIsFoundByItsNewValuesOnly()
    {
        m_db->put(Kind::Skus, sku("SKU-1", "Dolomax 650 Tablets", "Paracetamol", "8901234000017"));
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "lomax", 10), QStringList{"SKU-1"});
        QCOMPARE(SkuSearchIndex::skuOfBarcode(*m_db, "8901234000017"), QStringLiteral("SKU-1"));
        m_db->put(Kind::Skus, sku("SKU-1", "Calpirex 650 Tablets", "Paracetamol", QJsonArray{"8901234000024", "111"}));
        QVERIFY(SkuSearchIndex::searchProducts(*m_db, "lomax", 10).isEmpty());
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "CALPI", 10), QStringList{"SKU-1"});
        QVERIFY(SkuSearchIndex::skuOfBarcode(*m_db, "8901234000017").isEmpty());
        QCOMPARE(SkuSearchIndex::skuOfBarcode(*m_db, " 111 "), QStringLiteral("SKU-1"));
        QVERIFY(m_db->remove(Kind::Skus, "SKU-1", "STR-0001"));
        QVERIFY(SkuSearchIndex::searchProducts(*m_db, "Calpi", 10).isEmpty());
        QVERIFY(SkuSearchIndex::skuOfBarcode(*m_db, "111").isEmpty());
    }

    void namesBeginningWithTheTextComeFirst()
    {
        m_db->put(Kind::Skus, sku("SKU-1", "Zen Dolo 650", "Paracetamol", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-2", "Dolo 650", "Paracetamol", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-3", "Adolo 500", "Paracetamol", QJsonValue()));
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "dolo", 10), (QStringList{"SKU-2", "SKU-3", "SKU-1"}));
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "dolo", 2), (QStringList{"SKU-2", "SKU-3"}));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "cetamol", 10), QStringList{"Paracetamol"});
        QCOMPARE(SkuSearchIndex::skusOfSalt(*m_db, " paracetamol "), (QStringList{"SKU-1", "SKU-2", "SKU-3"}));
    }

    void everySaltOfTheTextIsFoundHoweverManySkusOneHas()
    {
        // Stored first, the common salt's SKUs lead every match of the text.
        m_db->transaction([&] {
            for (int i = 0; i < 450; ++i)
                m_db->put(Kind::Skus, sku(QStringLiteral("SKU-Z%1").arg(i), QStringLiteral("Zentra %1").arg(i),
                                          "Zentravastatin", QJsonValue()));
        });
        m_db->put(Kind::Skus, sku("SKU-A", "Alvora 10", "Alvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-M", "Mevora 10", " mevastatin ", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-M2", "Mevora 20", "Mevastatin", QJsonValue()));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastatin", 10),
                 (QStringList{"Alvastatin", "mevastatin", "Zentravastatin"}));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastatin", 2), (QStringList{"Alvastatin", "mevastatin"}));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "entravast", 10), QStringList{"Zentravastatin"});
    }

    void aSaltsStockCountsWholeNumbersOnly_data()
    {
        QTest::addColumn<QJsonValue>("packs");
        QTest::addColumn<QJsonValue>("loose");
        QTest::addColumn<QString>("batchID");
        QTest::addColumn<qint64>("countedPacks");
        QTest::addColumn<qint64>("countedLoose");
        QTest::newRow("numbers") << QJsonValue(7) << QJsonValue(3) << "LOT1" << qint64(7) << qint64(3);
        QTest::newRow("whole numbers written as decimals") << QJsonValue(2.0) << QJsonValue(4.0) << "LOT1" << qint64(2)
                                                           << qint64(4);
        QTest::newRow("texts") << QJsonValue("12") << QJsonValue(" 5 ") << "LOT1" << qint64(12) << qint64(5);
        QTest::newRow("signed text") << QJsonValue("+6") << QJsonValue("-2") << "LOT1" << qint64(6) << qint64(0);
        QTest::newRow("fractions") << QJsonValue(2.5) << QJsonValue("1.5") << "LOT1" << qint64(0) << qint64(0);
        QTest::newRow("below nothing") << QJsonValue(-4) << QJsonValue(-1.0) << "LOT1" << qint64(0) << qint64(0);
        QTest::newRow("not numbers") << QJsonValue("ten") << QJsonValue(true) << "LOT1" << qint64(0) << qint64(0);
        QTest::newRow("text around a number") << QJsonValue("5 packs") << QJsonValue("+-3") << "LOT1" << qint64(0)
                                              << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Null) << "LOT1"
                                 << qint64(0) << qint64(0);
        QTest::newRow("the placeholder batch") << QJsonValue(9) << QJsonValue(9) << "Dummy001" << qint64(0) << qint64(0);
    }
    void aSaltsStockCountsWholeNumbersOnly()
    {
        QFETCH(QJsonValue, packs);
        QFETCH(QJsonValue, loose);
        QFETCH(QString, batchID);
        QFETCH(qint64, countedPacks);
        QFETCH(qint64, countedLoose);
        m_db->put(Kind::Skus, sku("SKU-1", "Rosulin 10", "Rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-3", "Atorin 10", "Atorvastatin", QJsonValue()));
        // Beside the batch of the row: one plain batch of the salt, one of
        // another store and one of another salt, which do not count.
        m_db->put(Kind::InventoryBatches, batch("INV-1", "SKU-1", packs, loose, batchID));
        m_db->put(Kind::InventoryBatches, batch("INV-2", "SKU-2", 10, 1));
        m_db->put(Kind::InventoryBatches, batch("INV-3", "SKU-2", 100, 100, "LOT3", "STR-0002"));
        m_db->put(Kind::InventoryBatches, batch("INV-4", "SKU-3", 1000, 1000));
        const SkuSearchIndex::SaltStock stock = SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Rosuvastatin ");
        QCOMPARE(stock.packs, countedPacks + 10);
        QCOMPARE(stock.loose, countedLoose + 1);
        // A batch written again counts as it now stands.
        m_db->put(Kind::InventoryBatches, batch("INV-1", "SKU-1", 1, 2));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "rosuvastatin").packs, 11);
        QVERIFY(m_db->remove(Kind::InventoryBatches, "INV-2", "STR-0001"));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "rosuvastatin").loose, 2);
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Unknownine").packs, 0);
    }

    void aFileWithoutTheStockColumnsGetsThemOnOpening()
    {
        const QString path = m_dir.filePath(QStringLiteral("older-stock.sqlite"));
        const QString table = QString::fromLatin1(tableName(Kind::InventoryBatches));
        {
            Database db;
            db.open(path);
            db.put(Kind::Skus, sku("SKU-7", "Ibucare 400", "Ibuprofen", QJsonValue()));
            db.put(Kind::InventoryBatches, batch("INV-7", "SKU-7", 4, 6));
            // As a file written before the batch table had them.
            db.exec(QStringLiteral("DROP INDEX %1_stock").arg(table));
            for (const char *column : {"stock_sku_id", "stock_packs", "stock_loose"})
                db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QLatin1String(column)));
        }
        Database reopened;
        reopened.open(path);
        const SkuSearchIndex::SaltStock stock = SkuSearchIndex::stockOfSalt(reopened, "STR-0001", "Ibuprofen");
        QCOMPARE(stock.packs, 4);
        QCOMPARE(stock.loose, 6);
        QCOMPARE(reopened.get(Kind::InventoryBatches, "INV-7")->doc.value("skuID").toString(), QStringLiteral("SKU-7"));
    }

    void aFileWithoutTheIndexGetsItOnOpening()
    {
        const QString path = m_dir.filePath(QStringLiteral("older.sqlite"));
        {
            Database db;
            db.open(path);
            db.put(Kind::Skus, sku("SKU-7", "Ibucare 400", "Ibuprofen", "555"));
            // As a file written before the index existed.
            db.exec(QStringLiteral("DELETE FROM sku_search"));
            db.exec(QStringLiteral("DELETE FROM sku_search_rows"));
            db.exec(QStringLiteral("DELETE FROM sku_barcodes"));
        }
        Database reopened;
        reopened.open(path);
        QCOMPARE(SkuSearchIndex::searchProducts(reopened, "bucar", 10), QStringList{"SKU-7"});
        QCOMPARE(SkuSearchIndex::skuOfBarcode(reopened, "555"), QStringLiteral("SKU-7"));
    }
};

QTEST_GUILESS_MAIN(TestSkuSearchIndex)
#include "test_sku_search_index.moc"
