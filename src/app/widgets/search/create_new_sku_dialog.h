#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class ChangeNotifier;
class FocusableButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RaisedButton;
class RegisterSupplierTextField;
template <class T> class CommonSingleSelectDropdown;

// What the create-SKU dialog holds, application-wide: what was typed stays
// for the next opening until the close icon or a creation clears it.
class NewSkuCreationPopupModel {
public:
    static QString scrapController;
    static QString productNameController;
    static QString packController; // the count of the pack, such as 10
    static QString hsnController;
    static QString companyNameController;
    static QList<QJsonObject> scrappingResults; // "medicine_name", "medicine_url", "isClicked"
    static int currentSelectedIndex;
    static QString saltComposition;
    static QString category;
    static QString strength;
    static QString form;
    static QString prescriptionReq;
    static QString imageLink;
    static bool isSearchLoading;
    static bool isScrapLoading;
    static bool isSubmitLoading;

    // The pack unit and packaging type; until the first clearing the first
    // entry of their choice list, taken when first read.
    static QString packDropDownValue();
    static void setPackDropDownValue(const QString &value);
    static QString packagingType();
    static void setPackagingType(const QString &value);

    // Empties everything; the choices then stay empty until the user picks.
    static void clearModel();
    // clearModel, and the choices take their first entries again when next read.
    static void resetForTesting();
    // Changes with every clearing: an answer to a request made before it is dropped.
    static quint64 generation();
    // Emits changed() whenever the values change, so an open dialog redraws.
    static ChangeNotifier &changes();

    // The SKU's name and pack from the trimmed texts: "Name 10 Tablets", "10 Tablets".
    static QString skuName();
    static QString packText();
    // The request body of "Submit", all texts.
    static QJsonObject requestBody();
    // The map handed back to the caller for the service's reply.
    static QVariantMap resultFor(const QJsonObject &reply);
    // Marks the result at index as the selected one.
    static void selectResult(int index);
};

// Fills the form from a web lookup's details (each value read as text). The
// visible fields keep their text for a key the details lack; a packaging type
// the choice list lacks is added to it and chosen.
void fillSkuDetails(const QJsonObject &details);
// Searches the web for the search text; the results replace the list, none selected.
QCoro::Task<void> loadSearchResult(QWidget *context);
// The details of the selected result (its address becomes the image link);
// nothing without a selection or when the lookup fails.
QCoro::Task<QJsonObject> loadSkuDetails(QWidget *context);
// The dialog's text dropdown: 12% of the window wide, 34 high, underlined;
// a choice is passed on and the focus moves to the next control.
CommonSingleSelectDropdown<QString> *customDropdown(QWidget *context, const QStringList &items,
                                                    std::function<void(const QString &)> onChanged,
                                                    const QString &value, QWidget *parent = nullptr);

// How the dialog reaches the SKU service, which lives above the widgets; set at start.
class NewSkuServices {
public:
    using UploadService = std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject sku, QWidget *context)>;
    static void setUploadOrRequestNewSku(UploadService service);
    static UploadService uploadOrRequestNewSku();
};

// The modal "Create New SKU" dialog: a web lookup on the right fills the form
// on the left; "Submit" creates the SKU. A click outside or Esc closes it
// without a result and keeps what was typed; the close icon also clears it.
// While the creation runs it cannot be closed.
class CreateNewSkuDialog : public OverlayDialog {
    Q_OBJECT
public:
    static const QString kMandatory; // "Field is mandatory"

    explicit CreateNewSkuDialog(QWidget *context);
    ~CreateNewSkuDialog() override;

    // The created SKU's map once "Submit" succeeded.
    std::optional<QVariantMap> createdSku() const { return m_created; }

    // The three actions, as their buttons run them; a second run while one is busy does nothing.
    QCoro::Task<void> search();
    QCoro::Task<void> scrap();
    QCoro::Task<void> submit();

    // Validates the form and shows the messages; true when everything passes.
    bool validateForm();

    QLineEdit *scrapField() const;
    RegisterSupplierTextField *productNameField() const { return m_name; }
    RegisterSupplierTextField *packField() const { return m_pack; }
    RegisterSupplierTextField *hsnField() const { return m_hsn; }
    RegisterSupplierTextField *companyNameField() const { return m_company; }
    CommonSingleSelectDropdown<QString> *packUnitDropdown() const { return m_packUnit; }
    CommonSingleSelectDropdown<QString> *packagingTypeDropdown() const { return m_packaging; }
    QLabel *packUnitError() const { return m_packUnitError; }
    QLabel *packagingTypeError() const { return m_packagingError; }
    RaisedButton *searchButton() const { return m_search; }
    RaisedButton *scrapButton() const { return m_scrap; }
    FocusableButton *submitButton() const { return m_submit; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *noResultsLabel() const { return m_noResults; }
    // The result tiles now shown, in order.
    QList<QLabel *> resultTiles() const { return m_tiles; }

public Q_SLOTS:
    void reject() override;

protected:
    void layoutCard() override;

private:
    void refresh();
    void rebuildResults();
    void writeBack();

    QSizeF m_area;
    QLineEdit *m_scrapField = nullptr;
    RegisterSupplierTextField *m_name = nullptr;
    RegisterSupplierTextField *m_pack = nullptr;
    RegisterSupplierTextField *m_hsn = nullptr;
    RegisterSupplierTextField *m_company = nullptr;
    CommonSingleSelectDropdown<QString> *m_packUnit = nullptr;
    CommonSingleSelectDropdown<QString> *m_packaging = nullptr;
    QLabel *m_packUnitError = nullptr;
    QLabel *m_packagingError = nullptr;
    RaisedButton *m_search = nullptr;
    RaisedButton *m_scrap = nullptr;
    FocusableButton *m_submit = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_resultsStack = nullptr;
    QLabel *m_noResults = nullptr;
    QVBoxLayout *m_tileColumn = nullptr;
    QList<QLabel *> m_tiles;
    QList<QJsonObject> m_shownResults;
    std::optional<QVariantMap> m_created;
    bool m_refreshing = false;
};

// Shows the dialog over the context's window and waits for it to close: the
// created SKU's map ("skuID", "skuName", "pack", "packagingType", "gst",
// "hsn"), or nothing when it was closed without one. A non-empty initialName
// becomes the product name and the web search text.
QCoro::Task<std::optional<QVariantMap>> creatNewSkuDialog(QWidget *context, QString initialName = {});
