#pragma once

#include "core/change_notifier.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Column formats of the chosen supplier's invoice files: the predefined
// format and the store's own, and which of them the import uses.
class ExcelFormatProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    QJsonObject &localFormat() { return m_localFormat; }
    void setLocalFormat(const QJsonObject &format);
    QJsonObject &globalFormat() { return m_globalFormat; }
    void setGlobalFormat(const QJsonObject &format);
    bool ownFormatSelected() const { return m_ownFormatSelected; }
    void setOwnFormatSelected(bool value);
    QString formatSelected() const { return m_formatSelected; }
    void setFormatSelected(const QString &value);
    bool isSubmitLoading() const { return m_isSubmitLoading; }
    void setIsSubmitLoading(bool value);

    // Both formats empty, nothing chosen.
    void clearFormatData();

    static inline const QString kPersonalFormat = QStringLiteral("Personal Format");
    static inline const QString kPredefinedFormat = QStringLiteral("Predefined Format");
    static inline const QString kCreatePersonalFormat = QStringLiteral("Create Personal Format");
    // The choices the supplier section offers for the supplier's personal and
    // predefined formats, in the order shown.
    static QStringList formatChoices(const QJsonObject &localFormat, const QJsonObject &globalFormat);
    // The choices, logged; a choice that is empty or not among them becomes
    // the first one, without a notification.
    QStringList getFormatsAvailableList(const QJsonObject &localFormat, const QJsonObject &globalFormat);

private:
    QJsonObject m_localFormat;
    QJsonObject m_globalFormat;
    bool m_ownFormatSelected = false;
    QString m_formatSelected;
    bool m_isSubmitLoading = false;
};
