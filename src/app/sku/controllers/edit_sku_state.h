#pragma once

#include "core/change_notifier.h"
#include "sku/models/sku_record.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <optional>

class QWidget;

// The state of the SKU form: what it holds, how it loads a SKU, fills from
// the web look-up, composes the SKU name, checks and saves. The screen
// (EditSKU) renders it and forwards the user's input.
class EditSKUState : public ChangeNotifier {
    Q_OBJECT
public:
    // The form's text fields, one text each.
    enum class Text {
        SkuName,
        ProductName,
        CompanyName,
        ManufacturedBy,
        Brand,
        Variant,
        Salt,
        Strength,
        Pack,
        TabletsInAStrip,
        Hsn,
        Description,
        Notes,
        RackNo,
        BoxNo,
        ImageLink,
        Scrap,
    };
    Q_ENUM(Text)

    // canEditSku: the role's "sku_edit"; without it an edit changes only the store's own values.
    EditSKUState(QJsonObject skuData, bool isEditMode, QStringList images, bool canEditSku,
                 QObject *parent = nullptr);
    ~EditSKUState() override;

    // The open form, or null.
    static EditSKUState *currentInstance();

    bool isEditMode() const { return m_isEditMode; }
    bool isOnlyStoreSpecificDetailsEditMode() const { return m_isOnlyStoreSpecificDetailsEditMode; }
    const QJsonObject &skuData() const { return m_skuData; }
    QString skuID() const { return m_skuID; }

    QString text(Text field) const { return m_texts.value(field); }
    void setText(Text field, const QString &text);
    // A user's edit: the name parameters recompose the SKU name.
    void editText(Text field, const QString &text);

    QString category() const { return m_category; }
    QString subCategory() const { return m_subCategory; }
    QString form() const { return m_form; }
    QString storage() const { return m_storage; }
    QStringList drugTypes() const { return m_drugTypes; }
    QString sellingType() const { return m_sellingType; }
    QString tradeStatus() const { return m_tradeStatus; }
    QString packagingType() const { return m_packagingType; }
    QString igst() const { return m_igst; }
    QString sgst() const { return m_sgst; }
    QString cgst() const { return m_cgst; }
    QString pack() const { return m_pack; } // the pack unit
    QString strengthUnit() const { return m_strengthUnit; }
    bool sellLoose() const { return m_sellLoose; }
    bool prescriptionRequired() const { return m_prescriptionRequired; }

    // The page's choices.
    void chooseCategory(const QString &category);
    void chooseSubCategory(const QString &subCategory);
    void chooseForm(const QString &form);
    void chooseStorage(const QString &storage);
    void chooseDrugTypes(const QStringList &types);
    void chooseSellingType(const QString &type);
    void chooseTradeStatus(const QString &status);
    void choosePackagingType(const QString &type);
    void chooseIgst(const QString &rate);
    void choosePackUnit(const QString &unit);
    void chooseStrengthUnit(const QString &unit);
    void setSellLoose(bool sellLoose);
    void setPrescriptionRequired(bool required);
    // The parameter box's whole selection, in ticking order.
    void chooseSkuNameParameters(const QStringList &selection);

    static const QStringList &skuNameParameters();
    QStringList chosenSkuNameParameters() const { return m_chosenSkuNameParameters; }
    QMap<QString, int> skuNameParameterOrder() const { return m_skuNameParameterOrder; }

    bool skuNameError() const { return m_skuNameError; }
    bool packagingTypeError() const { return m_packagingTypeError; }
    bool packError() const { return m_packError; }
    QStringList dropdownErrors() const { return m_dropdownErrors; }
    bool isSearching() const { return m_isSearching; }
    bool isScrapping() const { return m_isScrapping; }
    bool isSaving() const { return m_isSaving; }

    QList<QJsonObject> webSearchResults() const { return m_webSearchResults; }
    int selectedWebResultIndex() const { return m_selectedWebResultIndex; }
    void chooseWebResult(int index);
    QJsonObject scrapedDetails() const { return m_scrapedDetails; }

    QStringList existingImages() const { return m_existingImages; }
    QList<QByteArray> pickedImages() const { return m_pickedImages; }

    // The Product Name field, which the grid-focus key puts the cursor into.
    void setProductNameFocusNode(QWidget *field) { m_productNameFocusNode = field; }
    QWidget *productNameFocusNode() const { return m_productNameFocusNode.data(); }

    // What a single-choice control shows for the value: the value when listed,
    // else the first entry equal to it in other letters, else none.
    static std::optional<QString> shownChoice(const QStringList &items, const QString &current);

    // The steps the form is made of.
    void fetchDetails();
    void populateOtherGst();
    QString addNewItem(const QString &listName, const QString &value);
    void setSkuNameOnParameters();
    void validateDropDownFields();
    void clearAllFields();
    void fillDetailsInFields();

    // The check of a text field as the page shows it under the field; none passes.
    std::optional<QString> fieldError(Text field) const;
    bool fieldChecksPass() const;

    // The record a save sends.
    SkuRecord record() const;

    // "Search" and "Scrap" of the web look-up; each clears the busy flag it set.
    QCoro::Task<void> search(QWidget *context);
    QCoro::Task<void> scrap(QWidget *context);
    // Adds a picked file's bytes; false, with a warning and nothing added,
    // when they are not a picture that reads.
    bool addPickedImage(const QByteArray &bytes);
    QCoro::Task<void> pickImage(QWidget *context);
    // "Submit": the checks, then the save when they pass. True when a save was sent.
    QCoro::Task<bool> submit(QWidget *context);

Q_SIGNALS:
    // A message for the user.
    void warning(const QString &text);
    void success(const QString &text);

private:
    void applyStrength(const QString &strength);
    QString parameterValue(const QString &parameter) const;
    QCoro::Task<void> uploadSku(QWidget *context);

    QJsonObject m_skuData;
    bool m_isEditMode = false;
    bool m_isOnlyStoreSpecificDetailsEditMode = false;
    QString m_skuID;
    QHash<Text, QString> m_texts;

    QString m_category;
    QString m_subCategory;
    QString m_form;
    QString m_storage;
    QStringList m_drugTypes;
    QString m_sellingType = QStringLiteral("Yes");
    QString m_tradeStatus = QStringLiteral("Active");
    QString m_packagingType;
    QString m_igst;
    QString m_sgst;
    QString m_cgst;
    QString m_pack;
    QString m_strengthUnit = QStringLiteral("mg");
    bool m_sellLoose = false;
    bool m_prescriptionRequired = false;

    bool m_skuNameError = false;
    bool m_packagingTypeError = false;
    bool m_packError = false;
    bool m_isSearching = false;
    bool m_isScrapping = false;
    bool m_isSaving = false;
    QStringList m_dropdownErrors;

    QList<QJsonObject> m_webSearchResults;
    int m_selectedWebResultIndex = -1;
    QJsonObject m_scrapedDetails;
    quint64 m_searchGeneration = 0;

    QStringList m_chosenSkuNameParameters;
    QMap<QString, int> m_skuNameParameterOrder;

    QStringList m_existingImages;
    QList<QByteArray> m_pickedImages;
    QByteArray m_lastPickedImage;
    QPointer<QWidget> m_productNameFocusNode;
};

// Where the open SKU form is kept for the grid-focus key; one per run, in
// the root's table of shared state objects.
class EditSKUInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QPointer<EditSKUState> current;
};
