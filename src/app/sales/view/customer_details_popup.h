#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QTimer;
class QToolButton;
class CommonSearchBase;
class CustomerSearchBox;
class FocusableButton;
class SalesTabModel;
struct SalesCustomerSearchData;

// "Customer Details": asked for before payment when the bill has no customer.
// The clerk searches, chooses or creates the bill-to customer, may tick
// "Home Delivery" and open the doctor, name in invoice and invoice date, and
// goes on with "Next". Everything is written into the tab at once, so the
// close icon keeps whatever was chosen; only "Next" calls onNext.
class CustomerDetailsPopup : public CommonPopupDialog {
    Q_OBJECT
public:
    // The doctor search box shown after "Add More Details"; it binds the tab's
    // doctor focus handle. Unset (the default), it is the outlined
    // DoctorSearchField labelled "Doctor"; tests put a plain box in its place.
    using DoctorFieldFactory = std::function<QWidget *(std::shared_ptr<SalesTabModel> tab, QWidget *parent)>;
    static void setDoctorFieldFactory(DoctorFieldFactory factory);
    static DoctorFieldFactory doctorFieldFactory();

    static constexpr int kSearchDebounceMs = 300;
    static constexpr int kResumeFocusDelayMs = 100;
    static constexpr int kListenerDelayMs = 100;

    CustomerDetailsPopup(std::shared_ptr<SalesTabModel> tab, double windowHeight, double windowWidth,
                         std::function<void()> onNext, std::function<void()> onCustomerSelected,
                         QWidget *context = nullptr);
    ~CustomerDetailsPopup() override;

    // Opens the popup over the context's window and waits until it closes:
    // true when it closed through "Next".
    static QCoro::Task<bool> show(QWidget *context, std::shared_ptr<SalesTabModel> tab, double windowHeight,
                                  double windowWidth, std::function<void()> onNext,
                                  std::function<void()> onCustomerSelected);
    using QDialog::show;

    CommonSearchBase *searchBox() const;
    QLineEdit *searchField() const;
    FocusableButton *nextButton() const { return m_next; }
    QCheckBox *homeDeliveryBox() const { return m_homeDelivery; }
    QToolButton *addMoreDetailsButton() const { return m_addMoreDetails; }
    QWidget *doctorField() const { return m_doctorField; }
    QLineEdit *nameInInvoiceField() const { return m_nameInInvoice; }
    QLineEdit *invoiceDateField() const { return m_invoiceDate; }
    bool showsMoreDetails() const { return m_showMoreDetails; }
    bool isSearchPending() const;
    QWidget *lastFocusedNode() const { return m_lastFocused; }
    // The nodes whose focus the popup follows (installed 100 ms after opening).
    QList<QWidget *> watchedNodes() const;

    // "Add More Details": shows the extra fields and focuses the doctor box.
    void handleAddMoreDetails();
    // "Next": closes the popup, then calls onNext.
    void pressNext();
    // The invoice date picker; a chosen day goes into the tab as "yyyy-MM-dd".
    QCoro::Task<void> pickInvoiceDate();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchTextEdited(const QString &text);
    QCoro::Task<void> runCustomerSearch();
    void customerChosen(const SalesCustomerSearchData &customer);
    QCoro::Task<void> createNewCustomer(QString typed);
    void setupFocusListener();
    void watch(QWidget *node);
    void stopWatching();
    void applicationStateChanged(Qt::ApplicationState state);
    void refreshFromTab();
    void closing();

    std::shared_ptr<SalesTabModel> m_tab;
    double m_windowHeight = 0;
    double m_windowWidth = 0;
    std::function<void()> m_onNext;
    std::function<void()> m_onCustomerSelected;
    CustomerSearchBox *m_search = nullptr;
    QTimer *m_searchDebounce = nullptr;
    QString m_listedFor; // the text the tab's suggestions were fetched for
    bool m_focusNextAfterChoice = false;
    QCheckBox *m_homeDelivery = nullptr;
    QToolButton *m_addMoreDetails = nullptr;
    QWidget *m_moreDetails = nullptr;
    QWidget *m_doctorField = nullptr;
    QLineEdit *m_nameInInvoice = nullptr;
    QLineEdit *m_invoiceDate = nullptr;
    FocusableButton *m_next = nullptr;
    bool m_showMoreDetails = false;
    bool m_pickingDate = false;
    QPointer<QWidget> m_lastFocused;
    QList<QPointer<QWidget>> m_watched;
};
