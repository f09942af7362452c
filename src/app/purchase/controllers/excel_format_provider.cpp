#include "purchase/controllers/excel_format_provider.h"

#include "core/logging/logger.h"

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

void ExcelFormatProvider::clearFormatData()
{
    m_localFormat = {};
    m_globalFormat = {};
    m_ownFormatSelected = false;
    m_formatSelected.clear();
    notifyListeners();
}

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
    if (m_formatSelected.isEmpty() || !choices.contains(m_formatSelected))
        m_formatSelected = choices.first();
    return choices;
}
