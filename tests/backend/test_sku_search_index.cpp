// The item search index is written with the SKUs: a changed, removed or
// earlier-stored SKU is found as the catalogue now holds it.
#include "database.h"
#include "sku_search_index.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A barcode given as a string is stored under "barcode" and a list under "barcodes". Any other
// value, such as the null QJsonValue() most tests pass, leaves both keys out. The store is fixed,
// so removing such an SKU takes "STR-0001".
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

// Packs lie at the top of the document and loose pieces inside looseInventoryDetails, both under
// the key sellableInventory. The values are stored in the JSON type they are given, since the
// tests count texts and fractions as well as numbers.
StoredDocument batch(const QString &id, const QString &skuID, const QJsonValue &packs, const QJsonValue &loose,
                     const QString &batchID = QStringLiteral("LOT1"), const QString &storeID = QStringLiteral("STR-0001"))
{
    StoredDocument record;
    record.id = id;
    record.storeID = storeID;
    record.doc = QJsonObject{{"inventoryID", id}, {"skuID", skuID}, {"batchID", batchID}, {"storeID", storeID}};
    // Undefined leaves the key out, while null is stored as null, so a test can have either case.
    if (!packs.isUndefined())
        record.doc.insert("sellableInventory", packs);
    if (!loose.isUndefined())
        record.doc.insert("looseInventoryDetails", QJsonObject{{"sellableInventory", loose}});
    return record;
}

// The salt stock's sums and the triggers that keep them, as a file made
// before they existed.
void dropSaltStock(Database &db)
{
    // The triggers go before the tables. A trigger left on the batches or SKUs would make the next
    // write to them fail once the table it fills is gone.
    for (const char *trigger : {"salt_stock_batch_insert", "salt_stock_batch_update", "salt_stock_batch_delete",
                                "salt_stock_sku_insert", "salt_stock_sku_update", "salt_stock_sku_delete"})
        db.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    for (const char *table : {"salt_stock", "salt_stock_fill"})
        db.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
}

} // namespace

// Each test function and each data row works on its own Database, so IDs such as SKU-1 can be used
// again. The temporary directory serves all of them and is declared before m_db, so it is removed
// only after the database object is destroyed.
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
    // Destroys the database before init() makes the next one, instead of leaving it open until
    // then.
    void cleanup() { m_db.reset(); }

    // Follows one SKU through being stored, rewritten and removed. After each write the new values
    // must be found and the old ones must not, both by name and by barcode.
    void aRewrittenSkuIsFoundByItsNewValuesOnly()
    {
        m_db->put(Kind::Skus, sku("SKU-1", "Dolomax 650 Tablets", "Paracetamol", "8901234000017"));
        // "lomax" stands in the middle of "Dolomax", so this proves that the search matches inside
        // a word and not just at its start.
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "lomax", 10), QStringList{"SKU-1"});
        QCOMPARE(SkuSearchIndex::skuOfBarcode(*m_db, "8901234000017"), QStringLiteral("SKU-1"));
        // The ID is the same, so this replaces the record. The barcode also changes from a single
        // text to a list, and the old code must disappear from the index although its key is no
        // longer in the document.
        m_db->put(Kind::Skus, sku("SKU-1", "Calpirex 650 Tablets", "Paracetamol", QJsonArray{"8901234000024", "111"}));
        QVERIFY(SkuSearchIndex::searchProducts(*m_db, "lomax", 10).isEmpty());
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "CALPI", 10), QStringList{"SKU-1"});
        QVERIFY(SkuSearchIndex::skuOfBarcode(*m_db, "8901234000017").isEmpty());
        // Spaces around a scanned code are ignored, and the second code of the list leads to the
        // SKU as well as the first.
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
        // "Dolo 650" begins with the text and leads. The others follow by name, "Adolo 500" before
        // "Zen Dolo 650", which is not the order they were stored in.
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "dolo", 10), (QStringList{"SKU-2", "SKU-3", "SKU-1"}));
        // The limit is applied after the sorting: the SKU stored first is the one cut off.
        QCOMPARE(SkuSearchIndex::searchProducts(*m_db, "dolo", 2), (QStringList{"SKU-2", "SKU-3"}));
        // Three SKUs share the salt, which is still listed once.
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "cetamol", 10), QStringList{"Paracetamol"});
        // The salt is matched whole, without regard to case or to spaces around it.
        QCOMPARE(SkuSearchIndex::skusOfSalt(*m_db, " paracetamol "), (QStringList{"SKU-1", "SKU-2", "SKU-3"}));
    }

    void everySaltOfTheTextIsFoundHoweverManySkusOneHas()
    {
        // Stored first, the common salt's SKUs lead every match of the text.
        m_db->transaction([&] {
            // 450 SKUs of one salt match the text before any other does. A search that took a
            // limited number of SKUs first and only then gathered their salts would return
            // "Zentravastatin" alone. One transaction spares a commit for each SKU.
            for (int i = 0; i < 450; ++i)
                m_db->put(Kind::Skus, sku(QStringLiteral("SKU-Z%1").arg(i), QStringLiteral("Zentra %1").arg(i),
                                          "Zentravastatin", QJsonValue()));
        });
        m_db->put(Kind::Skus, sku("SKU-A", "Alvora 10", "Alvastatin", QJsonValue()));
        // The spaces are part of the stored text. This SKU and the next have the same salt, which
        // is listed once, trimmed and spelt as in the first of them.
        m_db->put(Kind::Skus, sku("SKU-M", "Mevora 10", " mevastatin ", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-M2", "Mevora 20", "Mevastatin", QJsonValue()));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastatin", 10),
                 (QStringList{"Alvastatin", "mevastatin", "Zentravastatin"}));
        // The limit counts salts and not SKUs, and the salts come in alphabetical order without
        // regard to case.
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastatin", 2), (QStringList{"Alvastatin", "mevastatin"}));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "entravast", 10), QStringList{"Zentravastatin"});
    }

    // The last two columns hold what the row's batch alone adds to the sums. The test adds the 10
    // packs and 1 loose piece of its second batch to them.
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
        // A plus sign is read as part of the number. The "-2" is a whole number too, but a count
        // below zero adds nothing.
        QTest::newRow("signed text") << QJsonValue("+6") << QJsonValue("-2") << "LOT1" << qint64(6) << qint64(0);
        // A fraction is not rounded or cut to a whole number: 2.5 counts as 0 and not as 2.
        QTest::newRow("fractions") << QJsonValue(2.5) << QJsonValue("1.5") << "LOT1" << qint64(0) << qint64(0);
        QTest::newRow("below nothing") << QJsonValue(-4) << QJsonValue(-1.0) << "LOT1" << qint64(0) << qint64(0);
        QTest::newRow("not numbers") << QJsonValue("ten") << QJsonValue(true) << "LOT1" << qint64(0) << qint64(0);
        // The text must be a number from end to end, so "5 packs" does not count as 5.
        QTest::newRow("text around a number") << QJsonValue("5 packs") << QJsonValue("+-3") << "LOT1" << qint64(0)
                                              << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Null) << "LOT1"
                                 << qint64(0) << qint64(0);
        // The counts are good, but a batch with this batchID is left out of the stock whatever it
        // holds.
        QTest::newRow("the placeholder batch") << QJsonValue(9) << QJsonValue(9) << "Dummy001" << qint64(0) << qint64(0);
    }
    void aSaltsStockCountsWholeNumbersOnly()
    {
        QFETCH(QJsonValue, packs);
        QFETCH(QJsonValue, loose);
        QFETCH(QString, batchID);
        QFETCH(qint64, countedPacks);
        QFETCH(qint64, countedLoose);
        // The first two SKUs spell the salt in different case and must be added up as one salt.
        m_db->put(Kind::Skus, sku("SKU-1", "Rosulin 10", "Rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-3", "Atorin 10", "Atorvastatin", QJsonValue()));
        // Beside the batch of the row: one plain batch of the salt, one of
        // another store and one of another salt, which do not count.
        m_db->put(Kind::InventoryBatches, batch("INV-1", "SKU-1", packs, loose, batchID));
        m_db->put(Kind::InventoryBatches, batch("INV-2", "SKU-2", 10, 1));
        // The amounts grow tenfold from batch to batch, so a sum that wrongly takes in another
        // store or salt is off by 100 or 1000 and shows which one it was.
        m_db->put(Kind::InventoryBatches, batch("INV-3", "SKU-2", 100, 100, "LOT3", "STR-0002"));
        m_db->put(Kind::InventoryBatches, batch("INV-4", "SKU-3", 1000, 1000));
        const SkuSearchIndex::SaltStock stock = SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Rosuvastatin ");
        // For the row "numbers" this is 7 + 10 = 17 packs and 3 + 1 = 4 loose pieces.
        QCOMPARE(stock.packs, countedPacks + 10);
        QCOMPARE(stock.loose, countedLoose + 1);
        // A batch written again counts as it now stands.
        m_db->put(Kind::InventoryBatches, batch("INV-1", "SKU-1", 1, 2));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "rosuvastatin").packs, 11);
        QVERIFY(m_db->remove(Kind::InventoryBatches, "INV-2", "STR-0001"));
        // Only the rewritten batch is left in this store, with its 2 loose pieces.
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "rosuvastatin").loose, 2);
        // A salt that no SKU has gives a stock of zero and not an error.
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Unknownine").packs, 0);
    }

    void aSaltsStockMovesWithItsSkusAndWithEveryWriterOfBatches()
    {
        m_db->put(Kind::Skus, sku("SKU-1", "Rosulin 10", "Rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "Rosuvastatin", QJsonValue()));
        m_db->put(Kind::InventoryBatches, batch("INV-1", "SKU-1", 5, 1));
        m_db->put(Kind::InventoryBatches, batch("INV-2", "SKU-2", 7, 2));
        m_db->put(Kind::InventoryBatches, batch("INV-3", "SKU-2", 30, 30, "LOT3", "STR-0002"));
        // 5 + 7 = 12. The 30 packs of the other store stay out.
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Rosuvastatin").packs, 12);
        // The SKU's salt changes: its batches go with it, in every store.
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "Atorvastatin", QJsonValue()));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Rosuvastatin").packs, 5);
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Atorvastatin").loose, 2);
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0002", "Atorvastatin").packs, 30);
        // A batch written by another statement than put counts as it now stands.
        m_db->exec(QStringLiteral("UPDATE inventory_batches SET doc = json_set(doc, '$.sellableInventory', 9) WHERE id = 'INV-1'"));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Rosuvastatin").packs, 9);
        // A batch moved to another store leaves the first.
        m_db->exec(QStringLiteral("UPDATE inventory_batches SET store_id = 'STR-0002' WHERE id = 'INV-2'"));
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0001", "Atorvastatin").packs, 0);
        // The 7 packs that moved join the 30 already there.
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0002", "Atorvastatin").packs, 37);
        // A SKU removed no longer counts.
        QVERIFY(m_db->remove(Kind::Skus, "SKU-2", "STR-0001"));
        // The two batches were not removed, but without their SKU they belong to no salt any more.
        QCOMPARE(SkuSearchIndex::stockOfSalt(*m_db, "STR-0002", "Atorvastatin").packs, 0);
    }

    // The sums of a store filled in steps, with writes between the steps to
    // SKUs both in the part filled and in the part still to come, end as the
    // batches stand.
    void aStoreFilledInStepsEndsAsItsBatchesStand()
    {
        // The remainder of i by 3 picks the salt, so each gets 400 of the 1200 SKUs, spread over
        // the whole range of IDs.
        const QStringList salts{"Rosuvastatin", "Atorvastatin", "Metformin"};
        m_db->transaction([&] {
            for (int i = 0; i < 1200; ++i) {
                // Padding to four digits makes the order of the IDs as text the same as their
                // order by number, so SKU-0001 and SKU-1100 lie far apart when the fill goes
                // through them.
                const QString id = QStringLiteral("SKU-%1").arg(i, 4, 10, QLatin1Char('0'));
                m_db->put(Kind::Skus, sku(id, QStringLiteral("Item %1").arg(i), salts.at(i % 3), QJsonValue()));
                m_db->put(Kind::InventoryBatches, batch("INV-A" + id, id, 1 + i % 5, i % 2));
                // Every fourth SKU also has a batch in the second store, which gives that store
                // 300 batches.
                if (i % 4 == 0)
                    m_db->put(Kind::InventoryBatches, batch("INV-B" + id, id, 2, 1, "LOT2", "STR-0002"));
            }
        });
        // Adds up the batches themselves and leaves the kept sums aside, so it is an independent
        // measure for stockOfSalt(). saltKey() turns the salt into the form in which the index
        // stores it.
        const auto truth = [&](const QString &store, const QString &salt) {
            return m_db->select(QStringLiteral("SELECT coalesce(sum(b.stock_packs), 0) AS packs, "
                                               "coalesce(sum(b.stock_loose), 0) AS loose FROM inventory_batches b "
                                               "JOIN sku_search_rows r ON r.sku_id = b.stock_sku_id "
                                               "WHERE b.store_id = ? AND r.salt_key = ?"),
                                {store, SkuSearchIndex::saltKey(salt)})
                .value(0);
        };
        // Starts the sums afresh. Each fillSaltStockStep() then does a part of the work and
        // returns true as long as some is left.
        SkuSearchIndex::beginSaltStockFill(*m_db);
        QVERIFY(SkuSearchIndex::fillSaltStockStep(*m_db));
        // SKU-0001 is in the first step's part, SKU-1100 after it.
        m_db->put(Kind::InventoryBatches, batch("INV-ASKU-0001", "SKU-0001", 40, 4));
        m_db->put(Kind::InventoryBatches, batch("INV-ASKU-1100", "SKU-1100", 50, 5));
        m_db->put(Kind::InventoryBatches, batch("INV-NEW-0002", "SKU-0002", 6, 0));
        m_db->put(Kind::InventoryBatches, batch("INV-NEW-1102", "SKU-1102", 8, 0));
        QVERIFY(m_db->remove(Kind::InventoryBatches, "INV-ASKU-0003", "STR-0001"));
        QVERIFY(m_db->remove(Kind::InventoryBatches, "INV-ASKU-1103", "STR-0001"));
        // Each kind of write is done once on either side of the point the fill has reached.
        // Counting a late write twice, or missing an early one, would put the sums wrong. SKU-0004
        // was Atorvastatin and SKU-1104 Rosuvastatin, and both have a batch in each store, so both
        // stores' sums must move.
        m_db->put(Kind::Skus, sku("SKU-0004", "Item 4", "Metformin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-1104", "Item 1104", "Metformin", QJsonValue()));
        // Starts at 1 for the step already done before the writes.
        int steps = 1;
        // The bound ends the test if the fill never reports that it is finished.
        while (SkuSearchIndex::fillSaltStockStep(*m_db))
            QVERIFY(++steps < 20);
        QVERIFY(steps > 3); // two stores, each in more than one step
        for (const QString &store : QStringList{"STR-0001", "STR-0002"}) {
            for (const QString &salt : salts) {
                const QVariantMap expected = truth(store, salt);
                const SkuSearchIndex::SaltStock stock = SkuSearchIndex::stockOfSalt(*m_db, store, salt);
                // Without this, two empty sums would compare as equal and the test would pass
                // having proved nothing.
                QVERIFY(expected.value("packs").toLongLong() > 0);
                QCOMPARE(stock.packs, expected.value("packs").toLongLong());
                QCOMPARE(stock.loose, expected.value("loose").toLongLong());
            }
        }
    }

    void aSaltIsSpeltAsTheFirstOfItsSkusHasIt()
    {
        m_db->put(Kind::Skus, sku("SKU-1", "Rosulin 10", "rosuvastatin", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "Rosuvastatin ", QJsonValue()));
        m_db->put(Kind::Skus, sku("SKU-3", "Atorin 10", "Atorvastatin", QJsonValue()));
        // SKU-1 and SKU-2 have the same salt but for case and a space. It is listed once, in the
        // spelling of SKU-1.
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastat", 10), (QStringList{"Atorvastatin", "rosuvastatin"}));
        QVERIFY(m_db->remove(Kind::Skus, "SKU-1", "STR-0001"));
        // With SKU-1 gone the spelling passes to SKU-2, without the space that its record has at
        // the end.
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "ROSUVA", 10), QStringList{"Rosuvastatin"});
        // Its last SKU takes another salt: the salt is found no more.
        m_db->put(Kind::Skus, sku("SKU-2", "Rosulin 20", "Pitavastatin", QJsonValue()));
        QCOMPARE(SkuSearchIndex::searchSalts(*m_db, "vastat", 10), (QStringList{"Atorvastatin", "Pitavastatin"}));
        QVERIFY(SkuSearchIndex::searchSalts(*m_db, "rosuva", 10).isEmpty());
    }

    void aFileOfTheEarlierSaltIndexOpensWithItsSaltsAndStock()
    {
        const QString path = m_dir.filePath(QStringLiteral("earlier-salts.sqlite"));
        {
            // The inner scope closes the database, so that the second open() reads the file as a
            // new start of the program would.
            Database db;
            db.open(path);
            db.put(Kind::Skus, sku("SKU-7", "Ibucare 400", "Ibuprofen", QJsonValue()));
            db.put(Kind::InventoryBatches, batch("INV-7", "SKU-7", 4, 6));
            // As a file of the version that summed the stock through an index of
            // the batches' counts and had no salt tables.
            dropSaltStock(db);
            for (const char *table : {"sku_salts", "sku_salt_search"})
                db.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
            // The earlier index is put back so that the check at the end can show that opening
            // removes it.
            db.exec(QStringLiteral("CREATE INDEX inventory_batches_stock ON inventory_batches "
                                   "(store_id, stock_sku_id, stock_packs, stock_loose)"));
        }
        Database reopened;
        reopened.open(path);
        QCOMPARE(SkuSearchIndex::searchSalts(reopened, "buprof", 10), QStringList{"Ibuprofen"});
        QCOMPARE(SkuSearchIndex::stockOfSalt(reopened, "STR-0001", "Ibuprofen").loose, 6);
        // The sum read above could come from a single fill on opening. This write shows that the
        // triggers are back as well: 4 + 1 = 5 packs.
        reopened.put(Kind::InventoryBatches, batch("INV-8", "SKU-7", 1, 1));
        QCOMPARE(SkuSearchIndex::stockOfSalt(reopened, "STR-0001", "Ibuprofen").packs, 5);
        QVERIFY(reopened.select(QStringLiteral("SELECT name FROM sqlite_schema WHERE name = 'inventory_batches_stock'"))
                    .isEmpty());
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
            // As a file written before the batch table had them (nor the sums
            // that read them).
            dropSaltStock(db);
            // SQLite refuses to drop a column that a trigger still uses, so dropSaltStock() has to
            // run before this.
            for (const char *column : {"stock_sku_id", "stock_packs", "stock_loose"})
                db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QLatin1String(column)));
        }
        Database reopened;
        reopened.open(path);
        const SkuSearchIndex::SaltStock stock = SkuSearchIndex::stockOfSalt(reopened, "STR-0001", "Ibuprofen");
        // The counts are no longer in any column of the file, so they must have been worked out
        // again from the documents on opening.
        QCOMPARE(stock.packs, 4);
        QCOMPARE(stock.loose, 6);
        // The batch document itself must come through the change of its table unharmed.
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
            // The tables are emptied but stay in place, so opening has to notice that SKUs are
            // missing from the index and not just that a table is.
            db.exec(QStringLiteral("DELETE FROM sku_search_rows"));
            db.exec(QStringLiteral("DELETE FROM sku_barcodes"));
        }
        Database reopened;
        reopened.open(path);
        QCOMPARE(SkuSearchIndex::searchProducts(reopened, "bucar", 10), QStringList{"SKU-7"});
        // Barcodes have a table of their own, which is checked separately from the name search.
        QCOMPARE(SkuSearchIndex::skuOfBarcode(reopened, "555"), QStringLiteral("SKU-7"));
    }
};

// These tests need no windows or images, so the guiless form is enough: it creates only a
// QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestSkuSearchIndex)
#include "test_sku_search_index.moc"
