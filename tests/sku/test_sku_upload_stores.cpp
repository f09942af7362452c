// The upload's column formats and its draft in the local "db.sqlite3".
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/local_database.h"
#include "core/utils/app_paths.h"
#include "sku/models/sku_profile1.h"
#include "sku/services/sku_upload_draft_store.h"
#include "sku/services/sku_upload_format_store.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/wait_for.h"

#include <QFile>
#include <QtTest>

namespace {
// Columns are typed in lower case except hsn and GST, so a test can tell the form as typed ("a")
// from the copy that save returns ("A"). sourceMedicineName is not set and stays empty.
SkuProfile1 typedFormat(const QString &name)
{
    SkuProfile1 f;
    f.profileName = name;
    f.rowStartIndex = QStringLiteral("3");
    f.company = QStringLiteral("a");
    f.product = QStringLiteral("b");
    f.variant = QStringLiteral("c");
    f.strength = QStringLiteral("d");
    f.pack = QStringLiteral("e");
    f.hsn = QStringLiteral("F");
    f.GST = QStringLiteral("G");
    f.package = QStringLiteral("h");
    f.salt = QStringLiteral("i");
    f.tradeStatus = QStringLiteral("aa");
    return f;
}

// Rows differ only in product and source. With the fixed values a row's composed name is product,
// variant, strength and pack, as in "Coldex Forte 650mg 15 Tablets".
Sku stagedRow(const QString &product, const QString &source = {})
{
    Sku sku(QStringLiteral("Ravi's Labs"), product, QStringLiteral("Forte"), QStringLiteral("650mg"),
            QStringLiteral("15 Tablets"), QStringLiteral("Paracetamol"), QStringLiteral("On hold"),
            QStringLiteral("Strip"), QStringLiteral("30049099"), QStringLiteral("12%"), source,
            QStringLiteral("true"));
    sku.assignSku();
    return sku;
}

// Both values are shared by the whole process, so a test can switch store or user between two
// calls on the same store objects.
void signIn(const QString &storeID, const QString &userID)
{
    SessionContext::currentStoreID = storeID;
    SharedStates::get<SignedInUserState>()->userData.userID = userID;
}

// No draft and a draft without rows both give an empty list here, so tests that need the
// difference compare the draft itself with std::nullopt.
QStringList productsOf(const std::optional<SkuDraft> &draft)
{
    QStringList products;
    if (draft)
        for (const Sku &sku : draft->rows)
            products << sku.value(Sku::Field::product);
    return products;
}
} // namespace

class TestSkuUploadStores : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Qt Test runs every slot on one instance of this class, so both stores live through the whole
    // run while the fixture is built anew for each test.
    SkuUploadFormatStore m_formats;
    SkuUploadDraftStore m_drafts;

    QList<SkuProfile1> saved() { return waitForTask(m_formats.loadSavedFormats()); }
    std::optional<SkuProfile1> current() { return waitForTask(m_formats.currentFormat()); }
    // A value comes back only when the name was added. std::nullopt stands both for a name already
    // present and for a failed save, so a test must also look at the list or the log to tell them
    // apart.
    std::optional<SkuProfile1> save(const SkuProfile1 &form) { return waitForTask(m_formats.saveUploadFormat(form)); }
    std::optional<SkuDraft> draft() { return waitForTask(m_drafts.fetchDataFromDatabase()); }
    bool saveDraft(const QList<Sku> &rows, const QString &file = QStringLiteral("stock.xlsx"))
    {
        return waitForTask(m_drafts.saveTempData(rows, file));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // Set for each test, because some tests end signed in as another user or store.
        signIn(QStringLiteral("STR-0001"), QStringLiteral("USR-0001"));
    }
    void cleanup()
    {
        // Connections are closed while the fixture still stands. In the other order they would
        // still be open when it is destroyed.
        LocalDatabase::closeAll();
        m_fixture.reset();
    }

    void noFormatYet()
    {
        QCOMPARE(saved(), QList<SkuProfile1>());
        QCOMPARE(current(), std::nullopt);
    }

    // A new name is kept as typed and listed; the copy for the picker is upper-cased; it is current.
    void aNewNameIsKeptAndCurrent()
    {
        const SkuProfile1 form = typedFormat(QStringLiteral("Ravi's format"));
        const std::optional<SkuProfile1> listed = save(form);
        QVERIFY(listed);
        QCOMPARE(listed->profileName, QStringLiteral("Ravi's format"));
        QCOMPARE(listed->company, QStringLiteral("A"));
        QCOMPARE(listed->tradeStatus, QStringLiteral("AA"));
        QCOMPARE(listed->sourceMedicineName, QString());
        QCOMPARE(saved(), QList<SkuProfile1>{form});
        QCOMPARE(current(), std::optional<SkuProfile1>(form));

        // After a restart the same: HSN in F and GST in G.
        LocalDatabase::closeAll();
        // With the connections closed, this load has to open the database again, so the values
        // come from the file and not from an open connection.
        const QList<SkuProfile1> again = saved();
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().hsn, QStringLiteral("F"));
        QCOMPARE(again.first().GST, QStringLiteral("G"));
        QCOMPARE(again.first().company, QStringLiteral("a"));
    }

    // The same name again leaves the named format, yet the typed values become current.
    void anExistingNameChangesOnlyTheCurrentFormat()
    {
        const SkuProfile1 first = typedFormat(QStringLiteral("Ravi's format"));
        QVERIFY(save(first));
        SkuProfile1 second = first;
        second.hsn = QStringLiteral("Z");
        // Only hsn differs, "Z" against "F". The empty result says the name was taken, not that
        // the save did nothing: the current format below has the "Z".
        QCOMPARE(save(second), std::nullopt);
        QCOMPARE(saved(), QList<SkuProfile1>{first});
        QCOMPARE(current(), std::optional<SkuProfile1>(second));

        // Another name is added after it, and is current; picking the first again makes it current.
        const SkuProfile1 other = typedFormat(QStringLiteral("O'Brien ' OR 1=1 --"));
        // The quotes and the comment mark would break or change a statement built by joining text,
        // so the name must come back exactly as it was typed.
        QVERIFY(save(other));
        QCOMPARE(saved(), (QList<SkuProfile1>{first, other}));
        QCOMPARE(current(), std::optional<SkuProfile1>(other));
        // Nothing is added, but the save still moves the current format from the second name back
        // to the first.
        QCOMPARE(save(first), std::nullopt);
        QCOMPARE(current(), std::optional<SkuProfile1>(first));
    }

    void anEmptyNameIsStoredOnce()
    {
        // An empty name counts as a name like any other: the first save adds it and the second
        // finds it taken.
        const std::optional<SkuProfile1> listed = save(SkuProfile1());
        QVERIFY(listed);
        QCOMPARE(listed->profileName, QString());
        QCOMPARE(save(SkuProfile1()), std::nullopt);
        QCOMPARE(saved().size(), 1);
    }

    void theMigrationFormatIsStoredUnderItsName()
    {
        QVERIFY(save(migrationSkuProfile()));
        QCOMPARE(saved().size(), 1);
        QCOMPARE(saved().first().profileName, QStringLiteral("Migration New Sku"));
        QCOMPARE(saved().first().sourceMedicineName, QString());
        QCOMPARE(save(migrationSkuProfile()), std::nullopt);
    }

    void aDatabaseThatCannotOpenIsLogged()
    {
        // A plain file stands where a directory is needed, so the support folder below it cannot
        // be made and the database cannot open.
        QFile blocker(m_fixture->scratch() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppPaths::setAppSupportDirOverride(blocker.fileName() + QStringLiteral("/support"));
        // Here the empty result means a failure, which only the log line shows. The loads after it
        // give an empty list or no value.
        QCOMPARE(save(typedFormat(QStringLiteral("x"))), std::nullopt);
        QVERIFY(logContains(QStringLiteral("Error in saving the upload format: ")));
        QCOMPARE(saved(), QList<SkuProfile1>());
        QCOMPARE(current(), std::nullopt);
        QVERIFY(!saveDraft({stagedRow("Alpha")}));
        QCOMPARE(draft(), std::nullopt);
        QVERIFY(logContains(QStringLiteral("Error opening database: ")));
    }

    // ---- the draft ----

    void aDraftIsRestoredAsSaved()
    {
        // The quotes in the source must survive storage. The name typed over on the next line
        // differs from the composed one, so the restored row shows which of the two was kept.
        Sku typed = stagedRow(QStringLiteral("Pyrexol"), QStringLiteral("OLD 'PYREXOL'"));
        typed.setSkuNameText(QStringLiteral("A name typed over"));
        QVERIFY(saveDraft({typed, stagedRow(QStringLiteral("Coldex"))}, QStringLiteral("Ravi's stock.xlsx")));
        const std::optional<SkuDraft> restored = draft();
        QVERIFY(restored);
        QCOMPARE(restored->fileName, QStringLiteral("Ravi's stock.xlsx"));
        QCOMPARE(productsOf(restored), QStringList({"Pyrexol", "Coldex"}));
        const Sku &first = restored->rows.first();
        // Goes through the fields by index up to kFieldCount, so a field added within that range
        // is compared with no change here.
        for (int f = 0; f < Sku::kFieldCount; ++f)
            QCOMPARE(first.value(static_cast<Sku::Field>(f)), typed.value(static_cast<Sku::Field>(f)));
        QCOMPARE(first.sourceMedicineName(), QStringLiteral("OLD 'PYREXOL'"));
        // The name is composed again and no skip flag is kept.
        QCOMPARE(first.skuNameText(), QStringLiteral("Pyrexol Forte 650mg 15 Tablets"));
        QCOMPARE(first.skipNewSkuCreation(), QStringLiteral("false"));

        // A new save replaces the draft whole, in the new order.
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Dolo"))}, QStringLiteral("other.xlsx")));
        QCOMPARE(productsOf(draft()), QStringList({"Dolo"}));
        QCOMPARE(draft()->fileName, QStringLiteral("other.xlsx"));

        // Saving no rows leaves no draft.
        QVERIFY(saveDraft({}));
        QCOMPARE(draft(), std::nullopt);
    }

    // Loading, saving and clearing touch only the signed-in user's rows of the signed-in store.
    void draftsArePerStoreAndUser()
    {
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Mine"))}));
        signIn(QStringLiteral("STR-0001"), QStringLiteral("USR-0002"));
        QCOMPARE(draft(), std::nullopt);
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Colleague's"))}));
        signIn(QStringLiteral("STR-0002"), QStringLiteral("USR-0001"));
        QCOMPARE(draft(), std::nullopt);
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Mine elsewhere"))}));
        // This draft shares its user with the first one and differs only by store. That "Mine" is
        // still found below shows that clearing matches the store as well as the user.
        QVERIFY(waitForTask(m_drafts.deleteTempData()));
        QCOMPARE(draft(), std::nullopt);

        signIn(QStringLiteral("STR-0001"), QStringLiteral("USR-0001"));
        QCOMPARE(productsOf(draft()), QStringList({"Mine"}));
        QVERIFY(waitForTask(m_drafts.deleteTempData()));
        QCOMPARE(draft(), std::nullopt);
        signIn(QStringLiteral("STR-0001"), QStringLiteral("USR-0002"));
        // Same store, other user: the colleague's row outlives the delete made for the first user.
        QCOMPARE(productsOf(draft()), QStringList({"Colleague's"}));
    }

    void withoutASignedInUserNothingIsStaged()
    {
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Mine"))}));
        // With no user, saving and deleting report false and loading finds nothing. With no store,
        // further down, only loading is tried.
        signIn(QStringLiteral("STR-0001"), QString());
        QVERIFY(!saveDraft({stagedRow(QStringLiteral("Nobody's"))}));
        QCOMPARE(draft(), std::nullopt);
        QVERIFY(!waitForTask(m_drafts.deleteTempData()));
        signIn(QString(), QStringLiteral("USR-0001"));
        QCOMPARE(draft(), std::nullopt);
        signIn(QStringLiteral("STR-0001"), QStringLiteral("USR-0001"));
        // The first draft is unchanged, so the refused save and delete did not reach it.
        QCOMPARE(productsOf(draft()), QStringList({"Mine"}));
    }

    // A save that fails part way keeps the draft before it whole, and says so.
    void aFailedSaveKeepsThePreviousDraft()
    {
        QVERIFY(saveDraft({stagedRow(QStringLiteral("Alpha")), stagedRow(QStringLiteral("Beta"))}, QStringLiteral("first.xlsx")));
        // The database refuses the third row of the next save, after the old rows went and two new ones came in.
        const LocalDatabase db = waitForTask(AbstractHandler::getDatabase());
        // In SQLite, RAISE(ABORT) undoes only the statement that failed and leaves the transaction
        // open. The deleted rows therefore return only if the save itself rolls the whole
        // transaction back.
        waitForTask(db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_third BEFORE INSERT ON app_temp_sku_details WHEN NEW.product = 'Refused' "
            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
        QList<Sku> rows;
        for (int i = 0; i < 2000; ++i)
            rows.append(stagedRow(QStringLiteral("New %1").arg(i)));
        // Index 2 is the third row: two good rows go before it and 1997 come after it.
        rows[2] = stagedRow(QStringLiteral("Refused"));
        QVERIFY(!saveDraft(rows, QStringLiteral("second.xlsx")));
        QVERIFY(logContains(QStringLiteral("database or disk is full")));
        // Both the rows and the file name must be the old ones; "first.xlsx" beside new rows would
        // be a mixed draft.
        const std::optional<SkuDraft> kept = draft();
        QCOMPARE(productsOf(kept), QStringList({"Alpha", "Beta"}));
        QCOMPARE(kept->fileName, QStringLiteral("first.xlsx"));
    }

    void aLargeDraftIsKeptWhole()
    {
        QList<Sku> rows;
        for (int i = 0; i < 20000; ++i)
            rows.append(stagedRow(QStringLiteral("Item %1").arg(i)));
        QVERIFY(saveDraft(rows));
        const std::optional<SkuDraft> restored = draft();
        QVERIFY(restored);
        QCOMPARE(restored->rows.size(), 20000);
        // The row count alone would not notice a changed order. Row 12345 must hold "Item 12345",
        // and the last row also shows that its name was composed on loading.
        QCOMPARE(restored->rows.at(12345).value(Sku::Field::product), QStringLiteral("Item 12345"));
        QCOMPARE(restored->rows.last().skuNameText(), QStringLiteral("Item 19999 Forte 650mg 15 Tablets"));
    }
};

QTEST_MAIN(TestSkuUploadStores)
#include "test_sku_upload_stores.moc"
