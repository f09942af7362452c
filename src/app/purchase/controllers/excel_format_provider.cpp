#include "purchase/controllers/excel_format_provider.h"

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
