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
