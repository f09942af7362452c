#pragma once

#include "purchase/models/purchase_return_draft_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class CallToActionButton;
class CommonSearchBase;
class CommonStructureView;
class DraftsDropDownWidget;
class PurchaseReturnController;
class PurchaseReturnForm;
class PurchaseReturnGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class ReturnHistory;
class ScreenSwitchingDropdown;

// Which return form is open, for the grid-focus key. One per signed-in
// session, in the root state table.
class PurchaseReturnFormState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QPointer<PurchaseReturnForm> current;
};

// The purchase return and expiry return screen. The return itself lives in
// the shared controller; the form shows it, rebuilds when it notifies and
// hands every action to it.
class PurchaseReturnForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTrackingName = QStringLiteral("PurchaseReturn");
    static inline const QString kGstRequired = QStringLiteral("Please enter a GST Number");
    static inline const QString kGstInvalid = QStringLiteral("Please enter a valid GSTIN");
    static inline const QString kDateRequired = QStringLiteral("Please enter a valid date");

    PurchaseReturnForm(bool isExpiryReturn, std::optional<QVariantMap> data, QWidget *parent = nullptr);
    ~PurchaseReturnForm() override;

    // The open form, or none.
    static PurchaseReturnForm *currentInstance();
    // The GSTIN field's message, empty when the text passes ("" for any text of an auxiliary return).
    static QString gstinError(const QString &text, bool isAux);
    // "Return Value:" writes the total as the shortest number text.
    static QString returnValueText(double value);

    bool isExpiryReturn() const { return m_isExpiryReturn; }
    PurchaseReturnController *controller() const { return m_controller; }

    // The form's checks before a submit or preview; shows each message under its field.
    bool validateForm();
    // The first row without an item name (row 0 when all have one) gets the keys.
    void moveToFirstRow();
    QCoro::Task<void> pickReturnDate();
    // The drafts of this screen's kind, in the controller's order.
    QList<PurchaseReturnDraftModel> &shownDrafts() { return m_shownDrafts; }

    // Controls, for tests.
    QLabel *headingLabel() const { return m_heading; }
    QToolButton *refreshButton() const { return m_refresh; }
    DraftsDropDownWidget *draftsDropdown() const { return m_drafts; }
    ScreenSwitchingDropdown *goToDropdown() const { return m_goTo; }
    CommonSearchBase *gstinSearch() const { return m_gstin; }
    QLineEdit *gstinField() const;
    QLineEdit *supplierField() const { return m_supplier; }
    QLineEdit *returnNoField() const { return m_returnNo; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *returnDateField() const { return m_returnDate; }
    QToolButton *calendarButton() const { return m_calendar; }
    QCheckBox *auxCheckbox() const { return m_aux; }
    QLabel *gstinErrorLabel() const { return m_gstinError; }
    QLabel *dateErrorLabel() const { return m_dateError; }
    QLabel *messagesLabel() const { return m_messages; }
    QLabel *valueOfGoodsLabel() const { return m_valueOfGoods; }
    QLabel *discountLabel() const { return m_discount; }
    QLabel *sgstLabel() const { return m_sgst; }
    QLabel *cgstLabel() const { return m_cgst; }
    QLabel *returnValueLabel() const { return m_returnValue; }
    CallToActionButton *previewButton() const { return m_preview; }
    CallToActionButton *submitPreviewButton() const { return m_submitPreview; }
    CallToActionButton *submitButton() const { return m_submit; }
    PurchaseReturnGrid *grid() const { return m_grid; }
    ReturnHistory *history() const { return m_history; }
    QWidget *loadingSpinner() const { return m_loadingSpinner; }
    QWidget *processingSpinner() const { return m_processingSpinner; }
    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeading();
    QWidget *buildHeader();
    QWidget *buildPanels();
    QWidget *buildButtons();
    void rebuild();
    void refreshDrafts();
    void becomeCurrent();
    // The keys come to the form when nothing of it has them.
    void takeTheKeysBack();
    void chainTabOrder();
    QCoro::Task<void> start(std::optional<QVariantMap> data);
    QCoro::Task<void> loadDraftAt(int index);
    QCoro::Task<void> chooseGstin(QString gstin);

    bool m_isExpiryReturn = false;
    std::optional<QVariantMap> m_data;
    QPointer<PurchaseReturnController> m_controller;
    QList<PurchaseReturnDraftModel> m_shownDrafts;
    bool m_firstShowDone = false;
    bool m_hiddenSinceShown = false;

    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_content = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_heading = nullptr;
    QToolButton *m_refresh = nullptr;
    DraftsDropDownWidget *m_drafts = nullptr;
    ScreenSwitchingDropdown *m_goTo = nullptr;
    CommonSearchBase *m_gstin = nullptr;
    QLineEdit *m_supplier = nullptr;
    QLineEdit *m_returnNo = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_returnDate = nullptr;
    QToolButton *m_calendar = nullptr;
    QCheckBox *m_aux = nullptr;
    QLabel *m_gstinError = nullptr;
    QLabel *m_dateError = nullptr;
    QLabel *m_messages = nullptr;
    QLabel *m_valueOfGoods = nullptr;
    QLabel *m_discount = nullptr;
    QLabel *m_sgst = nullptr;
    QLabel *m_cgst = nullptr;
    QLabel *m_returnValue = nullptr;
    CallToActionButton *m_preview = nullptr;
    CallToActionButton *m_submitPreview = nullptr;
    CallToActionButton *m_submit = nullptr;
    PurchaseReturnGrid *m_grid = nullptr;
    ReturnHistory *m_history = nullptr;
    QWidget *m_loadingSpinner = nullptr;
    QWidget *m_processingSpinner = nullptr;
};

// The screen the purchase home, the "Go to" choices and the global search
// open by name: the form of the kind asked for, with an optional pre-fill map.
class PurchaseReturnViewWrapper : public QWidget {
    Q_OBJECT
public:
    PurchaseReturnViewWrapper(bool isExpiryReturn, std::optional<QVariantMap> data, QWidget *parent = nullptr);
    PurchaseReturnForm *form() const { return m_form; }

private:
    PurchaseReturnForm *m_form = nullptr;
};
