#pragma once

#include "sales/view/doctor_search_field.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class ElidedLabel;
class QLineEdit;
class QToolButton;
class FocusableButton;
class SalesTabModel;
struct SalesCustomerSearchData;

using CustomerOption = std::shared_ptr<const SalesCustomerSearchData>;

// The bill-to section of the main sales screen: the bill's customer
// (searched, chosen, created or edited), GSTIN, doctor, name in invoice and
// invoice date, with the chosen customer's contact, ABHA number, address and
// premium mark; or, collapsed, a header bar with the customer's name. Every
// value lives in the tab. It is worked from the keyboard in two rows of
// fields; Down from the bottom row goes into the first bill row.
class CustomerSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 500;
    static constexpr int kMinSearchLength = 3;
    static constexpr int kFocusDelayMs = 100;
    static constexpr int kMaxListHeight = 300;
    static const QString &doctorLabel(); // "Doctor:"
    static const QString &invoiceDateMessage(); // "Please select valid invoice date."

    // windowHeight: the expanded section is 20 % of it high, the header bar 3 %.
    CustomerSection(double windowHeight, std::shared_ptr<SalesTabModel> tab, QWidget *parent = nullptr);
    ~CustomerSection() override;

    // The sales screen hands the section a new configuration: the doctor
    // label follows the tab's registration number again.
    void reconfigure(double windowHeight, std::shared_ptr<SalesTabModel> tab);
    // Brings every control in line with the tab.
    void buildView();

    std::shared_ptr<SalesTabModel> tab() const { return m_tab; }
    QString doctorFieldLabel() const { return m_doctorFieldLabel; }
    bool isDoctorNameVisible() const;
    // The invoice date check of the screen's form: an empty date adds the
    // message to the tab's errors and fails.
    bool validateInvoiceDate();

    // Keyboard moves between the fields.
    QList<QWidget *> customerFocusNodes() const;
    void moveCustomerNext();
    void moveCustomerPrev();
    void moveCustomerVertical(bool down);

    // The controls, for the screen and tests.
    QWidget *headerBar() const { return m_header; }
    ElidedLabel *headerTitle() const { return m_headerTitle; }
    QWidget *expandedBox() const { return m_expanded; }
    QWidget *collapseTab() const { return m_collapseTab; }
    CommonSearchBase *billToBox() const;
    QLineEdit *billToInput() const;
    QLabel *contactText() const { return m_contact; }
    FocusableButton *addGstinButton() const { return m_addGstin; }
    QLineEdit *gstinInput() const { return m_gstin; }
    QLabel *premiumMark() const { return m_premium; }
    QToolButton *editCustomerButton() const { return m_editCustomer; }
    QLabel *addressText() const { return m_address; }
    QLabel *doctorLabelText() const { return m_doctorLabel; }
    DoctorSearchField *doctorField() const { return m_doctorField; }
    QLineEdit *doctorNameInput() const { return m_doctorName; }
    QToolButton *editDoctorButton() const { return m_editDoctor; }
    QLineEdit *nameInInvoiceInput() const { return m_nameInInvoice; }
    QLineEdit *invoiceDateInput() const { return m_invoiceDate; }
    bool isSearchPending() const;

Q_SIGNALS:
    // The bill's customer was cleared by emptying the bill-to box, or an
    // existing customer was chosen: the sales screen rebuilds.
    void customerChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeaderBar();
    void buildExpandedBox();
    QWidget *buildRowCustomerInput();
    QWidget *buildRowCustomerAddress();
    QWidget *buildRowDoctorAndInvoiceInfo();
    QWidget *buildBillToField(QLineEdit *field);
    QWidget *buildOptionsList(CommonSearchBase *box, CommonSearch<CustomerOption>::ChooseFn choose,
                              QList<CustomerOption> options);
    QLabel *label(const QString &text);
    void watchKeys(QWidget *control);
    void unbindFocusHandles();
    void updateDoctorSearchFieldName();

    void expand();
    void collapse();
    void billToEdited(const QString &text);
    QCoro::Task<QList<CustomerOption>> fetchCustomers();
    void onCustomerChosen(const CustomerOption &customer);
    QCoro::Task<void> createNewCustomer();
    QCoro::Task<void> editCustomer();
    QCoro::Task<void> editDoctor();
    QCoro::Task<void> pickInvoiceDate();
    void addGstin();
    bool handleKey(QWidget *watched, const QKeyEvent *key);
    QWidget *focusedNode() const;
    QList<QWidget *> topRowNodes() const;
    QList<QWidget *> bottomRowNodes() const;
    void moveAlongOrder(int step);
    void focusFirstBillRow(QWidget *from);

    double m_windowHeight;
    std::shared_ptr<SalesTabModel> m_tab;
    QString m_doctorFieldLabel;
    bool m_shownOnce = false;

    QFrame *m_header = nullptr;
    ElidedLabel *m_headerTitle = nullptr;
    QFrame *m_expanded = nullptr;
    QWidget *m_collapseTab = nullptr;
    SalesTypeAhead<CustomerOption> *m_billTo = nullptr;
    QLabel *m_contact = nullptr;
    FocusableButton *m_addGstin = nullptr;
    QWidget *m_gstinBox = nullptr;
    QLineEdit *m_gstin = nullptr;
    QLabel *m_premium = nullptr;
    QToolButton *m_editCustomer = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_doctorLabel = nullptr;
    DoctorSearchField *m_doctorField = nullptr;
    QWidget *m_doctorNameBox = nullptr;
    QLineEdit *m_doctorName = nullptr;
    QToolButton *m_editDoctor = nullptr;
    QLineEdit *m_nameInInvoice = nullptr;
    QLineEdit *m_invoiceDate = nullptr;
    std::shared_ptr<OptionsListScroll> m_listScroll = std::make_shared<OptionsListScroll>();
};
