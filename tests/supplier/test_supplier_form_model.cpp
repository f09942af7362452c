// The supplier form without widgets: filling it from a stored record (defaults, the admin
// fallbacks, categories, a value of the wrong kind), the clears, the record sent to
// "registerSupplier/", the validators, the GSTIN pattern of the look-up, the texts of
// "Existing Entities Found" and the masking of bank and tax numbers in logs.
#include "core/network/log_masking.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/models/supplier_edit_model.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// A complete record under the stored key names, from which the tests remove or overwrite single
// keys, so that a failure points at the key changed. Two values are untidy on purpose of the
// checks: the GSTIN is in lower case with a blank at its end, and the category list has a blank
// after the first comma and nothing after the last. The GSTIN is stored as "gst" here but leaves
// in the sent record as "gstin".
QJsonObject storedSupplier()
{
    return {{"supplierID", "SUP-0007"},      {"gst", "29abcpe1234f1z5 "},      {"entityName", "Nirava Pharma"},
            {"unitNo", "4"},                 {"street", "MG Road"},            {"locality", "Camp"},
            {"area", "Shivajinagar"},        {"city", "Pune"},                 {"pin", "411005"},
            {"state", "Maharashtra"},        {"contactNo", "9800000001"},      {"email", "a@b.example"},
            {"supplierType", "Distributor"}, {"entityType", "Partnership"},    {"pan", "ABCPE1234F"},
            {"cin", "C1"},                   {"dl20", "20B"},                  {"dl21", "21B"},
            {"bankAccName", "Nirava"},       {"bankAccNumber", "1234567890"},  {"bankAccType", "Savings"},
            {"bankIFSC", "DEMO0000001"},     {"bankName", "Demo Bank"},        {"bankBranch", "Camp"},
            {"pocName", "Ravi"},             {"pocContactNo", "9800000002"},   {"creditPeriod", "Days"},
            {"creditDate", "30"},            {"doorDelivery", "No"},           {"notes", "n"},
            {"supplierCategory", "A, B,"}};
}

} // namespace

class TestSupplierFormModel : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Both accessors return references into the one session object, so a value written through
    // fields() is what the next SupplierForm call reads, with no step to copy it back.
    PurchaseViewModel &view() { return PurchaseViewModel::session(); }
    SupplierFormFields &fields() { return view().supplierForm(); }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and also around each data row,
    // so every row gets a fixture of its own.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The supplier name is not part of SupplierFormFields; it lives on the view model and has to
    // be compared there. The fill trims the GSTIN and puts it in upper case, so "29abcpe1234f1z5 "
    // becomes "29ABCPE1234F1Z5".
    void fillsEveryFieldFromAStoredRecord()
    {
        SupplierForm::fillFields(view(), storedSupplier());
        const SupplierFormFields &f = fields();
        QCOMPARE(f.gstNumberController, QStringLiteral("29ABCPE1234F1Z5"));
        QCOMPARE(view().supplierController(), QStringLiteral("Nirava Pharma"));
        QCOMPARE(f.localityController, QStringLiteral("Camp"));
        QCOMPARE(f.pincodeController, QStringLiteral("411005"));
        QCOMPARE(f.selectedState, QStringLiteral("Maharashtra"));
        QCOMPARE(f.selectedBankAccType, QStringLiteral("Savings"));
        QCOMPARE(f.bankNumberController, QStringLiteral("1234567890"));
        QCOMPARE(f.selectedCreditPeriod, QStringLiteral("Days"));
        QCOMPARE(f.creditController, QStringLiteral("30"));
        QCOMPARE(f.selectedDoorDelivery, QStringLiteral("No"));
        // The stored text "A, B," is cut at its commas, each part loses its blanks, and the empty
        // part after the last comma is dropped, which leaves two entries rather than three.
        QCOMPARE(f.category, (QStringList{"A", "B"}));
    }

    // Numbers stored with "+91" come into the form as the ten digits a user types, so an
    // update of a stored supplier passes the POC number's validator; others stay as stored.
    void storedPhoneNumbersComeInAsTyped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("pocMessage");
        QTest::newRow("+91 and ten digits") << "+919000000201" << "9000000201" << "";
        QTest::newRow("ten digits") << "9000000201" << "9000000201" << "";
        // The prefix goes only when exactly ten digits follow it. With nine, the text keeps its
        // "+91" and the POC validator then reports it, so a damaged number is shown rather than
        // shortened.
        QTest::newRow("+91 and nine digits") << "+91900000020" << "+91900000020" << "Please enter a valid number";
        QTest::newRow("another code") << "+449000000201" << "+449000000201" << "Please enter a valid number";
    }
    void storedPhoneNumbersComeInAsTyped()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, pocMessage);
        QJsonObject record = storedSupplier();
        record.insert("contactNo", stored);
        record.insert("pocContactNo", stored);
        SupplierForm::fillFields(view(), record);
        QCOMPARE(fields().contactNumberController, shown);
        QCOMPARE(fields().pocContactController, shown);
        // An accepted field has no entry in the map, and value() then gives a null string, which
        // compares equal to the empty text of the data row. The true asks for update mode, where
        // the POC number is still judged.
        QCOMPARE(SupplierForm::validate(view(), true).value("pocContact"), pocMessage);
    }

    // Each row drops one key from the full record and names the form member that must then hold
    // the default. The account type becomes "Current" here, whereas a clear of the form leaves
    // that same member empty.
    void missingKeysTakeTheirDefaults_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("credit period") << "creditPeriod" << "selectedCreditPeriod" << "None";
        QTest::newRow("door delivery") << "doorDelivery" << "selectedDoorDelivery" << "Yes";
        QTest::newRow("account type") << "bankAccType" << "selectedBankAccType" << "Current";
        QTest::newRow("supplier type") << "supplierType" << "selectedSupplierType" << "Manufacturer";
        QTest::newRow("entity type") << "entityType" << "selectedEntityType" << "LLP";
        QTest::newRow("notes") << "notes" << "notesController" << "";
    }
    void missingKeysTakeTheirDefaults()
    {
        QFETCH(QString, removed);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QJsonObject record = storedSupplier();
        record.remove(removed);
        SupplierForm::fillFields(view(), record);
        const SupplierFormFields &f = fields();
        // C++ cannot look up a member by its name, so the members under test are listed here by
        // hand. A data row for another member needs an entry in this hash, because value() gives
        // an empty string for a name it does not know.
        const QHash<QString, QString> byName{{"selectedCreditPeriod", f.selectedCreditPeriod},
                                             {"selectedDoorDelivery", f.selectedDoorDelivery},
                                             {"selectedBankAccType", f.selectedBankAccType},
                                             {"selectedSupplierType", f.selectedSupplierType},
                                             {"selectedEntityType", f.selectedEntityType},
                                             {"notesController", f.notesController}};
        QCOMPARE(byName.value(field), expected);
    }

    // Both ways of being missing are covered: the contact number has no key at all, while the
    // e-mail has a key with an empty text. Either one makes the fill take the admin value.
    void adminContactAndMailStandInForMissingOnes()
    {
        QJsonObject record = storedSupplier();
        record.remove("contactNo");
        record["email"] = "";
        record["adminContactNo"] = "9111111111";
        record["adminEmail"] = "admin@x.example";
        SupplierForm::fillFields(view(), record);
        QCOMPARE(fields().contactNumberController, QStringLiteral("9111111111"));
        QCOMPARE(fields().emailController, QStringLiteral("admin@x.example"));
    }

    void aValueOfTheWrongKindFailsTheFill_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("name") << "entityName";
        QTest::newRow("notes") << "notes";
        QTest::newRow("category") << "supplierCategory";
    }
    // A text field given the number 42 makes fillFields throw a std::runtime_error whose message
    // holds the key, which tells a reader of the log which value was bad. Reaching QFAIL means
    // that nothing was thrown; it marks the failure and leaves the function.
    void aValueOfTheWrongKindFailsTheFill()
    {
        QFETCH(QString, key);
        QJsonObject record = storedSupplier();
        record[key] = 42;
        try {
            SupplierForm::fillFields(view(), record);
            QFAIL("a number was taken for a text");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(key), error.what());
        }
        // A number where the GSTIN is expected is read as its text.
        record = storedSupplier();
        // The record was rebuilt just above because the one before still holds the 42, and a fill
        // from it would throw again. The GSTIN is the exception to the strict kinds: 12 arrives in
        // the form as "12".
        record["gst"] = 12;
        SupplierForm::fillFields(view(), record);
        QCOMPARE(fields().gstNumberController, QStringLiteral("12"));
    }

    // Filling first gives the clear something to remove. The credit period and door delivery fall
    // back to "None" and "Yes" instead of becoming empty, and the name on the view model goes
    // along with the form fields.
    void aClearEmptiesEveryFieldButTheTwoTerms()
    {
        SupplierForm::fillFields(view(), storedSupplier());
        SupplierForm::clearFields(view());
        QVERIFY(view().supplierController().isEmpty());
        QVERIFY(fields().gstNumberController.isEmpty());
        QVERIFY(fields().bankNumberController.isEmpty());
        QVERIFY(fields().category.isEmpty());
        QCOMPARE(fields().selectedCreditPeriod, QStringLiteral("None"));
        QCOMPARE(fields().selectedDoorDelivery, QStringLiteral("Yes"));
        QVERIFY(fields().selectedBankAccType.isEmpty());
    }

    void theRecordSentHoldsTheFieldsAsTyped()
    {
        SupplierForm::fillFields(view(), storedSupplier());
        // Writing straight to the fields goes around the clean-up done by the fill, so the record
        // builder itself has to trim and raise the GSTIN. The other texts leave as they stand,
        // which the blanks around " Ravi " show.
        fields().gstNumberController = " 29abcpe1234f1z5 ";
        fields().pocNameController = " Ravi ";
        const QJsonObject record = SupplierForm::supplierRecord(view(), "SUP-0007", true);
        // The count pins the whole set of keys sent. Adding or dropping a key in supplierRecord()
        // has to change this number too, even if the new key gets a check of its own.
        QCOMPARE(record.size(), 33);
        QCOMPARE(record.value("gstin").toString(), QStringLiteral("29ABCPE1234F1Z5"));
        QCOMPARE(record.value("pocName").toString(), QStringLiteral(" Ravi "));
        // Categories travel as a JSON array here, while categorySql() below turns the same list
        // into one text.
        QCOMPARE(record.value("supplierCategory").toArray(), (QJsonArray{"A", "B"}));
        QCOMPARE(record.value("creditDate").toString(), QStringLiteral("30"));
        QCOMPARE(record.value("syncStatus").toInt(), 1);
        QCOMPARE(record.value("isUpdate").toBool(), true);
        QCOMPARE(record.value("supplierID").toString(), QStringLiteral("SUP-0007"));
        QCOMPARE(record.value("contactNo").toString(), QStringLiteral("9800000001"));
        // No credit period: no credit value, whatever the input held.
        fields().selectedCreditPeriod = "None";
        // The credit input still holds "30" from the fill, yet the value sent is empty because the
        // period is "None". An empty ID together with false is how a new supplier is described.
        QCOMPARE(SupplierForm::supplierRecord(view(), "", false).value("creditDate").toString(), QString());
        // Each category is followed by a comma, the last one too, so A and B give "A,B,". An empty
        // list gives an empty text and not a lone comma. The fill undoes this form by dropping the
        // empty last part.
        QCOMPARE(SupplierForm::categorySql({"A", "B"}), QStringLiteral("A,B,"));
        QCOMPARE(SupplierForm::categorySql({}), QString());
    }

    // An empty message in a row means that the value is accepted. The e-mail and the POC number
    // may be left out, but whatever is typed there has to be well formed; GSTIN, name and contact
    // number must be present.
    void registerModeMessages_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("gst empty") << "gst" << "" << "Please enter GSTIN";
        // The text stops after 13 of the 15 characters of a GSTIN, so it is malformed and not
        // missing, and the two cases have different messages.
        QTest::newRow("gst malformed") << "gst" << "29ABCPE1234F1" << "Please enter a valid GSTIN";
        QTest::newRow("gst lower case valid") << "gst" << "29abcpe1234f1z5" << "";
        QTest::newRow("name blank") << "name" << "  " << "Please enter Supplier Name";
        QTest::newRow("contact empty") << "contact" << "" << "Please enter Contact Number";
        QTest::newRow("contact 9") << "contact" << "980000000" << "Please enter valid number";
        // The contact check looks at the length alone: "98-000 000" has ten characters, of which
        // only eight are digits, and passes. The POC check is stricter and refuses the ten
        // characters of "98000000ab" for their two letters.
        QTest::newRow("contact any 10") << "contact" << "98-000 000" << "";
        QTest::newRow("email bad") << "email" << "a@b" << "Enter a valid e-mail";
        QTest::newRow("email empty") << "email" << "" << "";
        QTest::newRow("poc 9 digits") << "pocContact" << "980000000" << "Please enter a valid number";
        QTest::newRow("poc letters") << "pocContact" << "98000000ab" << "Please enter a valid number";
        QTest::newRow("poc empty") << "pocContact" << "" << "";
    }
    void registerModeMessages()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QString got;
        // The last branch takes every name not tested above it, so a data row for a new field
        // needs its own branch, or it would be judged by the POC validator.
        if (field == "gst")
            got = SupplierForm::validateGst(value);
        else if (field == "name")
            got = SupplierForm::validateName(value);
        else if (field == "contact")
            got = SupplierForm::validateContact(value);
        else if (field == "email")
            got = SupplierForm::validateEmail(value);
        else
            got = SupplierForm::validatePocContact(value);
        QCOMPARE(got, message);
    }

    // The map returned by validate() holds failed fields only, so its size of five also proves
    // that credit, e-mail and POC number raise nothing on a cleared form.
    void anEmptyRegisterFormShowsItsFiveMessagesTogether()
    {
        SupplierForm::clearFields(view());
        const QMap<QString, QString> messages = SupplierForm::validate(view(), false);
        QCOMPARE(messages.value("gst"), QStringLiteral("Please enter GSTIN"));
        QCOMPARE(messages.value("name"), QStringLiteral("Please enter Supplier Name"));
        QCOMPARE(messages.value("area"), QStringLiteral("Area or Locality required"));
        QCOMPARE(messages.value("city"), QStringLiteral("City or Pin required"));
        QCOMPARE(messages.value("contact"), QStringLiteral("Please enter Contact Number"));
        QCOMPARE(messages.size(), 5);
        // A locality stands for the area, a PIN for the city.
        fields().localityController = "Camp";
        fields().pincodeController = "411005";
        QVERIFY(!SupplierForm::validate(view(), false).contains("area"));
        QVERIFY(!SupplierForm::validate(view(), false).contains("city"));
        // A unit period needs its value; none needs nothing.
        fields().selectedCreditPeriod = "Days";
        // The credit input is still empty from the clear at the top, so picking "Days" alone is
        // enough to bring up the message.
        QCOMPARE(SupplierForm::validate(view(), false).value("credit"), QStringLiteral("enter period"));
        fields().selectedCreditPeriod = "None";
        QVERIFY(!SupplierForm::validate(view(), false).contains("credit"));
    }

    // The name, area, city and contact number are all empty here, and in register mode each would
    // have its message. In update mode the GSTIN is the only complaint, which the comparison of
    // the full key list proves.
    void updateModeJudgesTheGstinAndTheStoreTerms()
    {
        SupplierForm::clearFields(view());
        fields().gstNumberController = "29ABCPE1234F1";
        const QMap<QString, QString> messages = SupplierForm::validate(view(), true);
        QCOMPARE(messages.keys(), QStringList{"gst"});
        QCOMPARE(messages.value("gst"), QStringLiteral("Please enter a valid GSTIN"));
        fields().gstNumberController.clear();
        QCOMPARE(SupplierForm::validate(view(), true).value("gst"), QStringLiteral("Please enter GSTIN"));
    }

    // The pattern is tied to positions and to the full length: "29ABCPE1234F1Z" has its Z in
    // fourteenth place but lacks the fifteenth character, and a zero in thirteenth place is
    // refused. It also minds the case, unlike validateGst(), so the text has to be in upper case
    // before it is tested here.
    void onlyAGstinWithZAsItsFourteenthStartsALookUp_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("looksUp");
        QTest::newRow("Z") << "29ABCPE1234F1Z5" << true;
        QTest::newRow("not Z") << "29ABCPE1234F1A5" << false;
        QTest::newRow("lower z") << "29ABCPE1234F1z5" << false;
        QTest::newRow("14 characters") << "29ABCPE1234F1Z" << false;
        QTest::newRow("13th zero") << "29ABCPE1234F0Z5" << false;
    }
    void onlyAGstinWithZAsItsFourteenthStartsALookUp()
    {
        QFETCH(QString, gstin);
        QFETCH(bool, looksUp);
        QCOMPARE(SupplierForm::isLookupGstin(gstin), looksUp);
    }

    // The count decides between "entity" and "entities", and the flag decides between "GST" and
    // "address"; the rest of the sentence is the same in all the rows.
    void existingEntitiesTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("byAddress");
        QTest::addColumn<QString>("message");
        QTest::newRow("one by GST") << 1 << false
                                    << "We found 1 existing entity with this GST information. Choose an existing "
                                       "entity to continue.";
        QTest::newRow("two by GST") << 2 << false
                                    << "We found 2 existing entities with this GST information. Choose an existing "
                                       "entity to continue.";
        QTest::newRow("one by address") << 1 << true
                                        << "We found 1 existing entity with this address information. Choose an "
                                           "existing entity to continue.";
    }
    void existingEntitiesTexts()
    {
        QFETCH(int, count);
        QFETCH(bool, byAddress);
        QFETCH(QString, message);
        QCOMPARE(SupplierForm::entitiesMessage(count, byAddress), message);
    }

    void existingEntitiesSubtitlesAndKeys()
    {
        QCOMPARE(SupplierForm::gstSubtitle("29ABCPE1234F1Z5"), QStringLiteral("GST: 29ABCPE1234F1Z5"));
        QCOMPARE(SupplierForm::addressSubtitle("N", "A", "C"), QStringLiteral("Address: N, A, C"));
        QCOMPARE(SupplierForm::addressSubtitle("N", "A", ""), QStringLiteral("Address: N, A"));
        // An empty city disappears from the subtitle along with its comma, but keeps its place in
        // the key: "N|A|" still has both bars, so every part of a key stays at a fixed position.
        QCOMPARE(SupplierForm::addressKey("N", "A", ""), QStringLiteral("N|A|"));
    }

    // Upper and mixed case spellings of the keys are included because the masking has to recognise
    // a key however it is written.
    void bankAndTaxNumbersAreMaskedInLogs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("account") << "bankAccNumber";
        QTest::newRow("ifsc upper") << "BANKIFSC";
        QTest::newRow("pan") << "pan";
        QTest::newRow("Pan") << "Pan";
    }
    void bankAndTaxNumbersAreMaskedInLogs()
    {
        QFETCH(QString, key);
        // One secret and one plain value share the text, so masking nothing and masking everything
        // both fail: "SECRET123" must go and "Nirava" must stay.
        const QString json = QString::fromUtf8(
            QJsonDocument(QJsonObject{{key, "SECRET123"}, {"entityName", "Nirava"}}).toJson(QJsonDocument::Compact));
        const QString masked = LogMasking::jsonText(json);
        QVERIFY2(!masked.contains("SECRET123"), qPrintable(masked));
        QVERIFY(masked.contains("Nirava"));
        // Request bodies enter the masking through another function than plain JSON text, so the
        // same text is sent through that one as well.
        QVERIFY(!LogMasking::body(RequestBody(json)).contains("SECRET123"));
        // A name that only contains the key stays readable.
        QVERIFY(!LogMasking::isSecretKey("panel"));
    }
};

// QTEST_MAIN supplies main() with an application object and runs the private slots. Because the
// Q_OBJECT class is declared in a .cpp, its generated .moc has to be included after it, or the
// class would have no meta-object code to link with.
QTEST_MAIN(TestSupplierFormModel)
#include "test_supplier_form_model.moc"
