#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the SKU view shows of a SKU map, read once from the map: every display
// key as text (absent or null is empty), the type as a list, the sell-loose
// flag, and the GST with its two halves.
struct SkuViewTexts {
    QString skuName;
    QString productName;
    QString category;
    QString strength;
    QStringList type;
    QString salt;
    QString storage;
    QString manufacturer;
    QString marketer;
    QString variant;
    QString description;
    QString notes;
    QString rackNo;
    QString boxNo;
    bool sellLoose = false;
    QString brand;
    QString subCategory;
    QString gst;
    QString sgst;
    QString cgst;
    QString packagingType;
    QString pack;
    QString tradeStatus;
    QString hsn;
    QString sellingType;
    QString form;
    QString tabletsInAStrip;

    static SkuViewTexts fromMap(const QJsonObject &map);
    // A text key of the map; absent, null or not a text gives the empty text.
    static QString text(const QJsonObject &map, const QString &key);
    // "type": one text, a list of texts, or nothing else.
    static QStringList types(const QJsonValue &value);
    // Half of a GST text for SGST and CGST: empty stays empty, "Nil" stays
    // "Nil", otherwise the rate without "%" halved, whole as "6%", else with one
    // decimal as "2.5%"; a text that is no number gives the empty text.
    static QString gstHalf(const QString &gst);
};
