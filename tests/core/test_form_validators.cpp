// The GSTIN check shared by the sales, supplier and set-up forms.
#include "core/utils/form_validators.h"

#include <QtTest>

class TestFormValidators : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validateGSTIN_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("required");
        // An empty message stands for an answer without a value, which is how the validator
        // reports valid text.
        QTest::addColumn<QString>("message"); // "" when valid
        const QString invalid = QStringLiteral("Please enter a valid GSTIN");
        QTest::newRow("valid") << "29ABCPE1234F1Z5" << false << "";
        QTest::newRow("valid, required") << "29ABCPE1234F1Z5" << true << "";
        QTest::newRow("lower case") << "29abcpe1234f1z5" << false << "";
        QTest::newRow("blanks around") << "  29ABCPE1234F1Z5 " << true << "";
        // Only the fourteenth character differs from the valid row (Y for Z), so that position is
        // not tied to Z.
        QTest::newRow("fourteenth letter other than Z") << "29ABCPE1234F1Y5" << false << "";
        QTest::newRow("empty, optional") << "" << false << "";
        QTest::newRow("blank, optional") << "   " << false << "";
        QTest::newRow("empty, required") << "" << true << "Please enter GSTIN";
        // A tab counts as blank too, and blank text is treated like empty text: fine when
        // optional, the "Please enter" message when required.
        QTest::newRow("blank, required") << " \t" << true << "Please enter GSTIN";
        // The sixth character is D here and P in the valid row; nothing else differs.
        QTest::newRow("sixth not PCHFATG") << "29ABCDE1234F1Z5" << false << invalid;
        QTest::newRow("thirteenth 0") << "29ABCPE1234F0Z5" << false << invalid;
        QTest::newRow("one short") << "29ABCPE1234F1Z" << false << invalid;
        QTest::newRow("one long") << "29ABCPE1234F1Z55" << false << invalid;
        QTest::newRow("letter in state code") << "2XABCDE1234F1Z5" << true << invalid;
        QTest::newRow("blank inside") << "29ABCDE 1234F1Z5" << false << invalid;
        // The X after the line break keeps trimming from removing it, so the check has to cover
        // the whole text and not stop at the end of a line.
        QTest::newRow("line break after") << "29ABCPE1234F1Z5\nX" << false << invalid;
    }
    void validateGSTIN()
    {
        QFETCH(QString, text);
        QFETCH(bool, required);
        QFETCH(QString, message);
        const std::optional<QString> answer = FormValidators::validateGSTIN(text, required);
        QCOMPARE(answer.value_or(QString()), message);
        // Needed beside the comparison above, where a missing answer and an answer holding an
        // empty string look the same.
        QCOMPARE(answer.has_value(), !message.isEmpty());
    }
};

QTEST_MAIN(TestFormValidators)
#include "test_form_validators.moc"
