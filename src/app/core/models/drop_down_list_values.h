#pragma once

#include "core/change_notifier.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <optional>

// The application-wide choice lists of the SKU form and of the create-SKU
// dialog, filled from the "dropdown_values" configuration document and read
// by type through SharedStates. A list may grow in between (addNewItem, a
// packaging type a web look-up found); the next fill replaces every list.
class DropDownListValues : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // The one instance of the run.
    static DropDownListValues *instance();

    const QStringList &categories() const { return m_categories; } // document order
    const QMap<QString, QStringList> &categorySubCategory() const { return m_categorySubCategory; }
    QStringList subCategoriesOf(const QString &category) const { return m_categorySubCategory.value(category); }
    const QStringList &variant() const { return m_variant; }
    const QStringList &formList() const { return m_formList; }
    const QStringList &packs() const { return m_packs; }
    const QStringList &temperatures() const { return m_temperatures; }
    const QStringList &drugType() const { return m_drugType; }
    const QStringList &trades() const { return m_trades; }
    const QStringList &sellingStatus() const { return m_sellingStatus; }
    const QStringList &packagingType() const { return m_packagingType; }
    const QStringList &gst() const { return m_gst; }
    const QStringList &strength() const { return m_strength; }
    const QJsonObject &sellLooseRestrictions() const { return m_sellLooseRestrictions; }

    // The fill, from the document's JSON text (whose order the category list
    // keeps), strictly typed and in a fixed order: "categories", "variant" ...
    // "sellingStatus", "skuNameParameters" (checked, not kept), "packagingType",
    // "gst", "strength", "sellLooseRestrictions". A key that is absent or not a
    // list of texts stops the fill there: what came before keeps its new value,
    // the rest keeps what it held. Gives the error text, or nothing when the
    // whole document was taken.
    std::optional<QString> fillInOrder(const QByteArray &documentText);
    // The same from a decoded document: its categories in name order.
    std::optional<QString> fillInOrder(const QJsonObject &document);

    struct Choice {
        QString value; // what the form selects
        std::optional<QString> subCategory; // set when a new category became its own subcategory
    };
    // The form's extension of a list named "Categories", "Strength", "Variant",
    // "FormList", "Packs", "Temperatures", "DrugType", "Trades",
    // "SellingStatus", "PackagingType" or "GST" by a value it met. An empty
    // value is given back and adds nothing. Another name is logged as
    // "Invalid category" and gives the value.
    Choice addNewItem(const QString &listName, const QString &value);
    // Appends each drug type the list lacks.
    void addDrugTypes(const QStringList &types);
    // Appends the text unless it is empty or already listed; true when added.
    bool addPackagingType(const QString &type);

private:
    std::optional<QString> fill(const QJsonObject &document, const QStringList &categoryOrder);
    QStringList *listNamed(const QString &listName);

    QStringList m_categories;
    QMap<QString, QStringList> m_categorySubCategory;
    QStringList m_variant;
    QStringList m_formList;
    QStringList m_packs;
    QStringList m_temperatures;
    QStringList m_drugType;
    QStringList m_trades;
    QStringList m_sellingStatus;
    QStringList m_packagingType;
    QStringList m_gst;
    QStringList m_strength;
    QJsonObject m_sellLooseRestrictions;
};
