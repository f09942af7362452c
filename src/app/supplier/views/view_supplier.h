#pragma once

#include "supplier/views/invoice_payment_state.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class BusySpinner;
class ColumnHeaderOptions;
class SupplierSidePanel;
class CommonStructureView;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class SupplierProvider;
class SupplierTransactionsModel;

// The page of one supplier: its details and balance, a date range and the supplier's
// purchases and returns within it, in a table whose columns sort and filter; the selected
// transaction's items beside it, printed as the purchase bill; one purchase paid from its
// row; the supplier edited, or a new one registered. Escape closes the side panel, then
// the page.
class ViewSupplier : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kViewIdle = 0xFF008080; // teal
    static constexpr QRgb kViewBusy = 0xFFF44336;
    static constexpr qint64 kDefaultRangeSeconds = 15120000; // 175 days
    static constexpr int kMaxRangeDays = 180;
    static constexpr int kPageMessageMs = 4000;
    static constexpr int kPaymentFailedMs = 3000;
    static inline const QString kPaymentFailed = QStringLiteral("Payment failed");
    static inline const QString kNoSupplierToPay =
        QStringLiteral("The supplier is not loaded yet; it cannot be paid.");
    static inline const QString kNothingToPrint = QStringLiteral("There are no items to print.");
    static inline const QString kTransactionsFailed =
        QStringLiteral("The transactions could not be loaded. The rows shown are from before.");
    // The largest picture decoded, in pixels a side, and its Base64 text in bytes.
    static constexpr int kMaxPictureSide = 2048;
    static constexpr qsizetype kMaxPictureText = 8 * 1024 * 1024;

    ViewSupplier(QString supplierID, QString totalOutstandingValue, QString entityID = QString(),
                 QWidget *parent = nullptr);
    ~ViewSupplier() override;

    static QStringList allPaymentStatuses();
    static QStringList allTransactionTypes();
    static QDate firstPickableDate() { return QDate(2022, 1, 1); }
    static QDate lastPickableDate();
    // The transaction query's address, every value percent-encoded where it must be.
    static QString transactionsAddress(const QString &fromDate, const QString &toDate, const QString &supplierID,
                                       const QStringList &statuses, const QStringList &types);
    // The picture of a Base64 text; a null image when it does not decode or is too large.
    static QImage decodePicture(const QString &base64);
    // Whole days from one "yyyy-MM-dd" to another; nothing when either is no date.
    static std::optional<qint64> daysBetween(const QString &fromDate, const QString &toDate);

    // Loads the supplier, then its transactions.
    QCoro::Task<void> fetchSupplierDetails(QString supplierID);
    // Today and today minus 175 days.
    void intialiseDate();
    // Asks for the present range; a reply superseded by a newer query is dropped.
    QCoro::Task<void> fetchtransactionDataByDateRange();
    // "View": the query with the label red until it ends.
    QCoro::Task<void> viewPressed();
    QCoro::Task<void> selecttransactionFromDate();
    QCoro::Task<void> selecttransactionToDate();
    // Takes a picked day for one end; false (with the page's message) when it would
    // reverse the range.
    bool takeFromDate(const QDate &day);
    bool takeToDate(const QDate &day);
    // Shows the rows of an accepted reply; the active filters apply to them.
    void showTransactions(QList<QJsonObject> records);

    void selectRow(int row);

    // The payment popup of the shown row; nothing while one is open.
    QCoro::Task<void> showInvoicePopup(int position);
    // Pays the loaded row (of that load) with the popup's entries.
    QCoro::Task<void> pushPayment(int loadedIndex, quint64 generation, QJsonObject record);
    // Reloads the outstanding list, then this page's payment modes.
    QCoro::Task<void> getOutstandingSupplierList();
    // The supplier's returns and the payment mode entries, from the outstanding list.
    void addReturnNumbersToPaymentModes();
    // "Print": the selected transaction as the purchase bill, opened when written.
    QCoro::Task<void> printSelected();
    // "Edit" and the add button: the supplier form, the supplier loaded again after a save.
    QCoro::Task<void> editSupplier();
    QCoro::Task<void> addSupplier();
    // The supplier form's fields from a supplier record, for its update.
    static void populatePurchaseViewModelSupplierControllers(const QJsonObject &record);
    // The transaction the side panel shows: the shown row at selectedIndex, the first one
    // without a selection; nothing when no row stands there.
    std::optional<QJsonObject> selectedTransaction() const;

    InvoicePaymentState &paymentState() { return m_payment; }
    SupplierSidePanel *sidePanel() const { return m_sidePanel; }
    // The payment popup while it is open (an InvoicePaymentPopup).
    QDialog *paymentPopup() const { return m_paymentPopup; }
    // The form popup while "Edit" or the add button has it open.
    QDialog *supplierPopup() const { return m_supplierPopup; }
    // Escape: the side panel first, then the page.
    void handleEscape();

    QString supplierID() const { return m_supplierID; }
    QString entityID() const { return m_entityID; }
    QString fromDate() const;
    QString toDate() const;
    bool isSupplierLoading() const { return m_isSupplierLoading; }
    bool isTransactionLoading() const { return m_isTransactionLoading; }
    bool showTransactionPanel() const { return m_showTransactionPanel; }
    int selectedIndex() const { return m_selectedIndex; }
    QColor viewLabelColour() const { return m_viewColour; }
    QString pageMessage() const;
    bool pictureDecoded() const { return m_pictureDecoded; }

    SupplierTransactionsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    ColumnHeaderOptions *columnHeader(int column) const { return m_headers.value(column); }
    QPushButton *fromButton() const { return m_fromButton; }
    QPushButton *toButton() const { return m_toButton; }
    QPushButton *viewButton() const { return m_viewButton; }
    QPushButton *balanceButton() const { return m_balanceButton; }
    QPushButton *editButton() const { return m_editButton; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *addressLabel() const { return m_addressLabel; }
    QLabel *contactLabel() const { return m_contactLabel; }
    QLabel *creditLabel() const { return m_creditLabel; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    // Holds the transaction's item panel.
    QWidget *sidePanelSlot() const { return m_sideSlot; }
    CommonStructureView *scaffold() const { return m_scaffold; }

Q_SIGNALS:
    // The pay control of an unpaid purchase row, with its record.
    void paymentRequested(const QJsonObject &record);
    // The balance's plus button (the settlement dialog), "Edit" and the add button.
    void settlementRequested();
    void editRequested();
    void addSupplierRequested();
    // A row was clicked; the side panel shows its items.
    void transactionSelected(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHeader();
    void blankHeader();
    void updateLoading();
    void showPageMessage(const QString &text);
    void setViewColour(const QColor &colour);
    void showRange();
    void sizeColumns();
    void publishShownRows();
    void closePage();
    void showSelectedTransaction();
    void takeSharedTransactions();
    void showPaymentFailed();
    void updatePaymentLock();
    QCoro::Task<void> openSupplierForm(bool isUpdate, QString supplierID, QString supplierName);

    QString m_supplierID;
    QString m_entityID;
    QPointer<SupplierProvider> m_provider;
    bool m_isSupplierLoading = false;
    bool m_isTransactionLoading = false;
    bool m_showTransactionPanel = false;
    bool m_pictureDecoded = false;
    int m_selectedIndex = -1;
    quint64 m_latestQuery = 0;
    QColor m_viewColour{kViewIdle};

    SupplierTransactionsModel *m_model = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QTableView *m_table = nullptr;
    QList<ColumnHeaderOptions *> m_headers;
    QWidget *m_headerRow = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QStackedWidget *m_balanceStack = nullptr;
    BusySpinner *m_pageSpinner = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QPushButton *m_viewButton = nullptr;
    QPushButton *m_balanceButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_contactLabel = nullptr;
    QLabel *m_creditLabel = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QTimer *m_messageTimer = nullptr;
    QWidget *m_sideSlot = nullptr;
    SupplierSidePanel *m_sidePanel = nullptr;
    QPushButton *m_messageClose = nullptr;
    QString m_inputSupplierID;
    // The rows this page last published to SupplierModel; others come from a settlement.
    QJsonArray m_published;
    InvoicePaymentState m_payment;
    QPointer<QDialog> m_paymentPopup;
    QPointer<QDialog> m_supplierPopup;
};
