#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One SKU of the catalogue as the SKU form writes it, and as records come
// back from the service (list, search, the record handed to the form).
struct SkuRecord {
    QString skuID; // empty for a new SKU
    QString skuName; // the full display name; read back as "medicine_name"
    QString productName;
    QString marketedBy;
    QString manufacturedBy;
    QString category;
    QString storage; // read back as "storage_details"
    QStringList type; // drug types
    QString rackNo; // rack, box and sell loose are the store's own
    QString boxNo;
    QString tradeStatus;
    QString productNotes;
    QString productDescription;
    QString cgst;
    QString brand;
    QString subCategory;
    bool prescriptionRequired = false;
    QString tabletsInAStrip;
    QString sgst;
    QString igst; // read back from "IGST", else "gst"
    QString hsn;
    QString saltComposition;
    QString packagingType;
    bool sellLoose = false;
    QString pack; // number, one space, unit
    QString variant;
    QString strength; // number, one space, unit; empty without a number
    QString sellingType;
    QString form;
    QStringList skuImages; // Base64 of the pictures added, never read back
    QString imageLink;

    // The 31 keys as they are written, in their order.
    static const QStringList &writtenKeys();
    // The record as the service sends it back: a missing key reads as empty
    // text (false for the two truth values); "type" as one text or a list.
    static SkuRecord fromJson(const QJsonObject &read);
    // The written form: every key present, "type" and "skuImages" lists,
    // "sellLoose" a truth value, "prescription_req" the text "true" or "false".
    QJsonObject toJson() const;
    // The same as compact JSON text with the keys in the written order.
    QByteArray toJsonText() const;

    bool operator==(const SkuRecord &) const = default;
};
