/*
 * Holds the two column formats of a supplier, the choice between them and the texts being edited,
 * and tells listeners when they are set. A format is copied into the texts for editing, and the
 * texts are gathered into a new object for saving. Two fixed key lists steer this: one limits
 * which texts are kept, the other which are saved. Typing and the correction of an invalid choice
 * change state without a notification.
 */
#include "purchase/controllers/excel_format_provider.h"

#include "core/logging/logger.h"

// The order counts: the dialog edits the leading sixteen, so a key it should not show belongs at
// the end, as the sale rate and amount keys are. The list is built once and shared.
const QStringList &ExcelFormatProvider::controllerKeys()
{
    static const QStringList keys{
        QStringLiteral("rowStartIndex"), QStringLiteral("skuNameIndex"),      QStringLiteral("packIndex"),
        QStringLiteral("HSNIndex"),      QStringLiteral("batchIndex"),        QStringLiteral("expiryIndex"),
        QStringLiteral("quantityIndex"), QStringLiteral("freeIndex"),         QStringLiteral("MRPIndex"),
        QStringLiteral("purchaseRateIndex"), QStringLiteral("disc1Index"),    QStringLiteral("disc2Index"),
        QStringLiteral("disc1AmountIndex"), QStringLiteral("SGSTIndex"),      QStringLiteral("CGSTIndex"),
        QStringLiteral("IGSTIndex"),     QStringLiteral("saleRateIndex"),     QStringLiteral("amountIndex")};
    return keys;
}

// Holds the controller keys without the sale rate and amount ones, plus "supplierID", which has no
// text of its own: 18 - 2 + 1 = 17 keys.
const QStringList &ExcelFormatProvider::savedKeys()
{
    static const QStringList keys{
        QStringLiteral("rowStartIndex"), QStringLiteral("skuNameIndex"),  QStringLiteral("packIndex"),
        QStringLiteral("batchIndex"),    QStringLiteral("expiryIndex"),   QStringLiteral("quantityIndex"),
        QStringLiteral("freeIndex"),     QStringLiteral("MRPIndex"),      QStringLiteral("purchaseRateIndex"),
        QStringLiteral("disc1Index"),    QStringLiteral("disc2Index"),    QStringLiteral("SGSTIndex"),
        QStringLiteral("CGSTIndex"),     QStringLiteral("IGSTIndex"),     QStringLiteral("HSNIndex"),
        QStringLiteral("supplierID"),    QStringLiteral("disc1AmountIndex")};
    return keys;
}

// Notifies even when the format is the same as before. Changes made through the reference that
// localFormat() returns do not notify.
void ExcelFormatProvider::setLocalFormat(const QJsonObject &format)
{
    m_localFormat = format;
    notifyListeners();
}

void ExcelFormatProvider::setGlobalFormat(const QJsonObject &format)
{
    m_globalFormat = format;
    notifyListeners();
}

void ExcelFormatProvider::setOwnFormatSelected(bool value)
{
    m_ownFormatSelected = value;
    notifyListeners();
}

void ExcelFormatProvider::setFormatSelected(const QString &value)
{
    m_formatSelected = value;
    notifyListeners();
}

void ExcelFormatProvider::setIsSubmitLoading(bool value)
{
    m_isSubmitLoading = value;
    notifyListeners();
}

void ExcelFormatProvider::setText(const QString &key, const QString &text)
{
    // Keys outside the list are dropped without a word, so the texts never hold an entry that the
    // other methods do not know.
    if (controllerKeys().contains(key))
        m_texts.insert(key, text);
}

void ExcelFormatProvider::clearFormatData()
{
    m_texts.clear();
    notifyListeners();
}

// Four changes share one notification, so listeners never see one supplier's format beside
// another's choice. The dialog's texts are left alone.
void ExcelFormatProvider::clearSupplierFormats()
{
    m_localFormat = {};
    m_globalFormat = {};
    m_ownFormatSelected = false;
    m_formatSelected.clear();
    notifyListeners();
}

void ExcelFormatProvider::assignValuesFromFormat(const QJsonObject &format)
{
    // Only JSON strings are taken over: toString() gives an empty text for a missing key and also
    // for a number.
    if (!format.isEmpty())
        for (const QString &key : controllerKeys())
            m_texts.insert(key, format.value(key).toString());
    notifyListeners();
}

// Having a personal format removes the offer to create one. The order matters beyond display,
// because the first entry becomes the default choice.
QStringList ExcelFormatProvider::formatChoices(const QJsonObject &localFormat, const QJsonObject &globalFormat)
{
    if (!localFormat.isEmpty())
        return globalFormat.isEmpty() ? QStringList{kPersonalFormat} : QStringList{kPersonalFormat, kPredefinedFormat};
    return globalFormat.isEmpty() ? QStringList{kCreatePersonalFormat}
                                  : QStringList{kPredefinedFormat, kCreatePersonalFormat};
}

QStringList ExcelFormatProvider::getFormatsAvailableList(const QJsonObject &localFormat,
                                                         const QJsonObject &globalFormat)
{
    Logger::writeLog(QStringLiteral("PURCHASE   |  getting available format list localFormat: ")
                     + QString::number(localFormat.size()) + QStringLiteral(" globalFormat: ")
                     + QString::number(globalFormat.size()));
    const QStringList choices = formatChoices(localFormat, globalFormat);
    // Going from a supplier with a personal format to one with only a predefined format makes
    // "Personal Format" invalid, and the choice becomes "Predefined Format". The list has at least
    // one entry, so taking the first is sound.
    if (m_formatSelected.isEmpty() || !choices.contains(m_formatSelected))
        m_formatSelected = choices.first();
    return choices;
}

QJsonObject ExcelFormatProvider::formatToSave(const QString &supplierID) const
{
    // QJsonObject keeps its keys sorted; readers take them by name.
    QJsonObject format;
    // The supplier comes from the argument; a key whose text was never set is still written, as an
    // empty string.
    for (const QString &key : savedKeys())
        format.insert(key, key == QLatin1String("supplierID") ? supplierID : m_texts.value(key));
    return format;
}
