#pragma once

#include "core/change_notifier.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Column formats of the chosen supplier's invoice files: the predefined
// format and the store's own, which of them the import uses, and the texts of
// the format dialog's fields.
class ExcelFormatProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    static inline const QString kPersonalFormat = QStringLiteral("Personal Format");
    static inline const QString kPredefinedFormat = QStringLiteral("Predefined Format");
    static inline const QString kCreatePersonalFormat = QStringLiteral("Create Personal Format");

    // The eighteen keys the holder keeps a text of; the dialog edits the first sixteen.
    static const QStringList &controllerKeys();
    // The keys a saved format holds, in the order it is written ("supplierID" among them).
    static const QStringList &savedKeys();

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

    // The text of one of controllerKeys(); an unknown key has none.
    QString text(const QString &key) const { return m_texts.value(key); }
    // Writes the text of one of controllerKeys() without notifying (as typing does).
    void setText(const QString &key, const QString &text);

    // Empties the texts of the eighteen keys.
    void clearFormatData();
    // Both formats of the supplier gone, nothing chosen: the supplier is cleared.
    void clearSupplierFormats();
    // Each text takes the format's string under its key (empty when missing); an
    // empty format leaves the texts as they are. Notifies in both cases.
    void assignValuesFromFormat(const QJsonObject &format);
    // The format the dialog saves: its sixteen texts as typed and the supplier, in
    // the order of savedKeys().
    QJsonObject formatToSave(const QString &supplierID) const;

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
    QHash<QString, QString> m_texts;
};
