#pragma once

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <optional>

// Application-wide choice lists of the SKU and supplier forms, filled from the
// "dropdown_values" configuration document. A list may grow in between (the
// create-SKU dialog adds a packaging type a web lookup found); the next fill
// replaces every list.
class DropDownListValues {
public:
    static QJsonObject categories; // category name -> list of sub-category names
    static QMap<QString, QStringList> categorySubCategory; // the same, read as texts
    static QStringList variant;
    static QStringList formList;
    static QStringList packs;
    static QStringList temperatures;
    static QStringList drugType;
    static QStringList trades;
    static QStringList sellingStatus;
    static QStringList skuNameParameters;
    static QStringList packagingType;
    static QStringList gst;
    static QStringList strength;
    static QJsonObject sellLooseRestrictions;

    // Replaces every list with the document's member of the same name; an
    // absent member gives an empty list ({} for the two objects). Entries that
    // are numbers are kept as their text; other non-text entries are dropped.
    static void fillFrom(const QJsonObject &document);
    // The start-up fill, strictly typed and in a fixed order: "categories",
    // "variant" ... "sellingStatus", "skuNameParameters" (checked, not kept),
    // "packagingType", "gst", "strength", "sellLooseRestrictions". A key that
    // is absent or not a list of texts stops the fill there: what came before
    // keeps its new value, the rest keeps what it held. Gives the error text,
    // or nothing when the whole document was taken.
    static std::optional<QString> fillInOrder(const QJsonObject &document);
    // Appends the text unless it is empty or already listed; true when added.
    static bool addPackagingType(const QString &type);
};
