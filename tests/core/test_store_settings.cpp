/*
 * Checks that the store settings are read strictly from a JSON store record, mostly through one
 * table that gives each setting its key, type, default and a way to read its current value. The
 * _data functions turn the table into rows, and the tests find the entry again by its key. The
 * settings are static and shared by all tests, so they are reset before each row. Bill terms are
 * tested apart, because they are returned from the record rather than read from a static setting.
 */
#include "core/session/store_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <functional>
#include <stdexcept>

namespace {
// The JSON types a setting can have here. Integer is apart from a plain number because JSON has
// only doubles, and a fraction must be refused.
enum class Type { Text, Bool, Integer };

// One row of the table. A setting added here is covered by the default, kept-value and wrong-type
// tests without further code.
struct Setting {
    const char *key;
    Type type;
    // A function and not a value, because the table is built once while the static settings change
    // with every record read.
    std::function<QJsonValue()> kept; // the value as the store settings hold it now
    QJsonValue byDefault;
};

// Built on first use and kept until the program ends, so the references that settingOf returns
// stay valid.
const QList<Setting> &settings()
{
    static const QList<Setting> all{
        {"storeName", Type::Text, [] { return QJsonValue(StoreSettings::storeName); }, QString()},
        {"DL", Type::Text, [] { return QJsonValue(StoreSettings::DL); }, QString()},
        {"address", Type::Text, [] { return QJsonValue(StoreSettings::address); }, QString()},
        {"storeContact", Type::Text, [] { return QJsonValue(StoreSettings::storeContact); }, QString()},
        {"storeEmail", Type::Text, [] { return QJsonValue(StoreSettings::storeEmail); }, QString()},
        {"FSSAI", Type::Text, [] { return QJsonValue(StoreSettings::FSSAI); }, QString()},
        {"GST", Type::Text, [] { return QJsonValue(StoreSettings::GST); }, QString()},
        {"allowCashDummyBilling", Type::Bool, [] { return QJsonValue(StoreSettings::allowCashDummyBilling); }, false},
        {"allowNegativeInventory", Type::Bool, [] { return QJsonValue(StoreSettings::allowNegativeInventory); }, false},
        {"allowNegativeInventoryAdjustment", Type::Bool,
         [] { return QJsonValue(StoreSettings::allowNegativeInventoryAdjustment); }, true},
        {"saleDiscountSystematicOverride", Type::Bool,
         [] { return QJsonValue(StoreSettings::saleDiscountSystematicOverride); }, false},
        {"allowWriteOff", Type::Bool, [] { return QJsonValue(StoreSettings::allowWriteOff); }, false},
        {"isCrossSalesAllowed", Type::Bool, [] { return QJsonValue(StoreSettings::isCrossSalesAllowed); }, false},
        {"autoSendBillWithDefaultWhatsappMsg", Type::Bool,
         [] { return QJsonValue(StoreSettings::autoSendBillWithDefaultWhatsappMsg); }, false},
        {"showDiscountsForItems", Type::Bool, [] { return QJsonValue(StoreSettings::showDiscountsForItems); }, false},
        {"defaultSidebarUserPreference", Type::Bool,
         [] { return QJsonValue(StoreSettings::defaultSidebarUserPreference); }, false},
        {"totalStoresCount", Type::Integer, [] { return QJsonValue(StoreSettings::totalStoresCount); }, 1},
        {"qrPaymentLinkForWhatsappMessage", Type::Bool,
         [] { return QJsonValue(StoreSettings::qrPaymentLinkForWhatsappMessage); }, false},
        {"allowPaymentQrGeneration", Type::Bool, [] { return QJsonValue(StoreSettings::allowPaymentQrGeneration); },
         true},
        {"isRealTime", Type::Bool, [] { return QJsonValue(StoreSettings::isRealTime); }, false},
        {"shortcutType", Type::Text, [] { return QJsonValue(StoreSettings::shortcutType); }, QStringLiteral("default")},
        {"upiID", Type::Text, [] { return QJsonValue(StoreSettings::upiID); }, QString()},
    };
    return all;
}

// A value of the type that differs from every default.
QJsonValue sample(Type type, bool byDefault)
{
    // Text gives "value 1", unlike the defaults, which are empty or "default"; a Bool is flipped;
    // Integer gives 4 against a default of 1. A new default equal to its sample would make the
    // tests prove nothing. byDefault matters only for Bool.
    switch (type) {
    case Type::Text: return QStringLiteral("value 1");
    case Type::Bool: return !byDefault;
    case Type::Integer: return 4;
    }
    return {};
}

// Values of every other JSON type, each with a name for the row. "1", true and 1 are near misses
// on purpose: a lenient conversion would turn one into another, and strict reading must not.
QList<QPair<const char *, QJsonValue>> wrongValues(Type type)
{
    QList<QPair<const char *, QJsonValue>> out;
    if (type != Type::Text)
        out.append({"text", QStringLiteral("1")});
    if (type != Type::Bool)
        out.append({"bool", true});
    if (type != Type::Integer)
        out.append({"number", 1});
    out.append({"list", QJsonArray{}});
    out.append({"object", QJsonObject{}});
    // Only an integer needs this: a text or Bool setting already gets a number as a wrong type.
    if (type == Type::Integer)
        out.append({"fraction", 2.5});
    return out;
}

// A test column carries only the key, so the entry is looked up again here. An unknown key is a
// mistake in the test itself and ends the run.
const Setting &settingOf(const QString &key)
{
    for (const Setting &s : settings())
        if (key == QLatin1String(s.key))
            return s;
    qFatal("unknown setting");
}
} // namespace

// The store settings read strictly from a store record.
class TestStoreSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        StoreSettings::resetToDefaults();
    }

    void missingAndNullTakeTheDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("asNull");
        for (const Setting &s : settings()) {
            QTest::addRow("%s missing", s.key) << QString::fromLatin1(s.key) << false;
            QTest::addRow("%s null", s.key) << QString::fromLatin1(s.key) << true;
        }
    }
    void missingAndNullTakeTheDefault()
    {
        QFETCH(QString, key);
        QFETCH(bool, asNull);
        const Setting &s = settingOf(key);
        // Every setting away from its default first, so the default is really written.
        QJsonObject other;
        for (const Setting &each : settings())
            other.insert(QLatin1String(each.key), sample(each.type, each.byDefault.toBool()));
        StoreSettings::fromStoreRecord(other);
        // Makes sure the first record took effect. If the setting still had its default, the last
        // comparison would pass even when the second record wrote nothing.
        QVERIFY(s.kept() != s.byDefault);
        QJsonObject record;
        if (asNull)
            record.insert(key, QJsonValue::Null);
        // Reads either an empty record or one with a null. For totalStoresCount the value goes
        // from 1 to 4 and must then be back at 1.
        StoreSettings::fromStoreRecord(record);
        QCOMPARE(s.kept(), s.byDefault);
    }

    void valuesOfTheirTypeAreKept_data()
    {
        QTest::addColumn<QString>("key");
        for (const Setting &s : settings())
            QTest::newRow(s.key) << QString::fromLatin1(s.key);
    }
    void valuesOfTheirTypeAreKept()
    {
        QFETCH(QString, key);
        const Setting &s = settingOf(key);
        // Unlike the default, so keeping it cannot be confused with falling back:
        // allowPaymentQrGeneration, true by default, is read as false.
        const QJsonValue value = sample(s.type, s.byDefault.toBool());
        StoreSettings::fromStoreRecord(QJsonObject{{key, value}});
        QCOMPARE(s.kept(), value);
    }

    void anotherTypeIsRefusedAndNothingKept_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        for (const Setting &s : settings())
            for (const auto &[name, value] : wrongValues(s.type))
                QTest::addRow("%s as %s", s.key, name) << QString::fromLatin1(s.key) << value;
        // Checked here, kept as the bill terms.
        QTest::newRow("termsAndConditions as text") << "termsAndConditions" << QJsonValue(QStringLiteral("x"));
        // The outer type is right here and the elements are wrong, so the check has to look inside
        // the list.
        QTest::newRow("termsAndConditions of numbers") << "termsAndConditions" << QJsonValue(QJsonArray{1, 2});
        // Checked though not kept.
        QTest::newRow("purchaseListMinimumStock as number") << "purchaseListMinimumStock" << QJsonValue(2);
        QTest::newRow("purchaseListMonthlyGrowth as number") << "purchaseListMonthlyGrowth" << QJsonValue(10);
        QTest::newRow("b2bFlag as text") << "b2bFlag" << QJsonValue(QStringLiteral("0"));
        QTest::newRow("syncDuration as number") << "syncDuration" << QJsonValue(300);
    }
    void anotherTypeIsRefusedAndNothingKept()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Two valid settings go along with the bad one. If values were stored while the record is
        // still being checked, one of these could stay behind after the exception.
        QJsonObject record{{QStringLiteral("storeName"), QStringLiteral("Asha Medicals")},
                           {QStringLiteral("allowWriteOff"), true}};
        // When the key is storeName or allowWriteOff, the insert replaces the valid value, and the
        // bad one is tested in its place.
        record.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StoreSettings::fromStoreRecord(record));
        // Both must still have the defaults that init() set.
        QCOMPARE(StoreSettings::storeName, QString());
        QVERIFY(!StoreSettings::allowWriteOff);
    }

    void billTerms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("terms");
        // Missing, null and an empty list all give no terms; only a value of another type is an
        // error.
        QTest::newRow("missing") << QByteArray("{}") << QStringList{};
        QTest::newRow("null") << QByteArray(R"({"termsAndConditions":null})") << QStringList{};
        QTest::newRow("empty") << QByteArray(R"({"termsAndConditions":[]})") << QStringList{};
        QTest::newRow("two") << QByteArray(R"({"termsAndConditions":["No returns.","Check expiry."]})")
                             << QStringList{"No returns.", "Check expiry."};
    }
    void billTerms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, terms);
        // termsOf works on the record alone and returns the list, so nothing static has to be
        // compared.
        QCOMPARE(StoreSettings::termsOf(QJsonDocument::fromJson(json).object()), terms);
    }

    void billTermsOfAnotherType_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("text") << QByteArray(R"({"termsAndConditions":"No returns."})");
        QTest::newRow("numbers") << QByteArray(R"({"termsAndConditions":[1]})");
        QTest::newRow("object") << QByteArray(R"({"termsAndConditions":{}})");
    }
    void billTermsOfAnotherType()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StoreSettings::termsOf(QJsonDocument::fromJson(json).object()));
    }

    void theExtraKeysOfTheirTypePass()
    {
        // The counterpart of the refused rows: the same keys, now with text for the stock, growth
        // and sync values and a number for b2bFlag. migrationStatus goes along and must not stop
        // the reading either.
        StoreSettings::fromStoreRecord(QJsonDocument::fromJson(R"({"storeName":"Asha","purchaseListMinimumStock":"2",
            "purchaseListMonthlyGrowth":"10","b2bFlag":0,"syncDuration":"300","migrationStatus":"completed"})")
                                           .object());
        QCOMPARE(StoreSettings::storeName, QStringLiteral("Asha"));
    }

    // JSON numbers are doubles; a whole one is an integer.
    void totalStoresCountAsAWholeNumber()
    {
        StoreSettings::fromStoreRecord(QJsonDocument::fromJson(R"({"totalStoresCount":3.0})").object());
        QCOMPARE(StoreSettings::totalStoresCount, 3);
        // 1e12 is a whole number but far above 2147483647, the largest 32-bit int, so it has to be
        // refused and not cut down.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 StoreSettings::fromStoreRecord(QJsonDocument::fromJson(R"({"totalStoresCount":1e12})").object()));
    }
};

// The settings need no window system, so a plain core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestStoreSettings)
#include "test_store_settings.moc"
