#pragma once

#include <QCoroTask>
#include <QDate>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class CommonHistoryView;
class PurchaseInvoiceProvider;
class QLabel;
class QToolButton;
template <class T>
class CommonSingleSelectDropdown;

// One purchase of the page: time and amount, supplier and payment status,
// invoice number, the other date and the user, the item count and the
// delete icon. It takes the keys: Enter or Space opens the purchase, Delete
// asks to delete it (only where the icon shows), Up and Down move to the
// row above or below.
class PurchaseHistoryRow : public QFrame {
    Q_OBJECT
public:
    PurchaseHistoryRow(const QJsonObject &record, const QString &filterMode, bool canDelete, double height,
                       double width, QWidget *parent = nullptr);

    // The five lines' labels, in reading order (left before right).
    QList<QLabel *> lineLabels() const { return m_labels; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *dateLabel() const { return m_otherDate; }
    // Null when the role may not delete purchases.
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void activated();
    void deleteRequested();
    void moveRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyLook();

    bool m_pressed = false;
    bool m_clicked = false;
    QList<QLabel *> m_labels;
    QLabel *m_amount = nullptr;
    QLabel *m_otherDate = nullptr;
    QToolButton *m_delete = nullptr;
};

// The side panel of the purchase invoice screen: the purchases of one day,
// by invoice or upload date, six a page, each opened into the invoice
// (read-only, or for an update where the role and the stored lines allow
// it) or deleted. The history lives in the invoice's history state; the
// panel redraws whenever the invoice notifies.
class PurchaseInvoiceSidePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoData = QStringLiteral("No purchase data available for this date");
    static inline const QString kLoadFailed = QStringLiteral("The purchases of this day could not be loaded.");

    PurchaseInvoiceSidePanel(double height, double width, PurchaseInvoiceProvider *invoice,
                             QWidget *parent = nullptr);
    ~PurchaseInvoiceSidePanel() override;

    void buildView();

    // The day of the date text (read as the history's load reads it).
    QDate _getSelectedDate() const;
    void _onPageChanged(int page);
    QCoro::Task<void> _onDateChanged(QDate date);
    QCoro::Task<void> _onChangeFilterMode(std::optional<QString> mode);
    void _onClickReload();
    // The record of the history list at `index`: loaded into the invoice.
    QCoro::Task<void> _onSelectedPurchase(int index);
    // Asks, deletes and reloads the day.
    QCoro::Task<void> deletePurchase(int index);

    CommonHistoryView *historyView() const { return m_history; }
    CommonSingleSelectDropdown<QString> *filterDropdown() const { return m_filter; }
    QList<PurchaseHistoryRow *> rows() const;
    // The text of a day without purchases; null while there are some.
    QLabel *emptyLabel() const;
    QWidget *loadingIndicator() const;
    bool canDelete() const { return m_canEdit; }

private:
    QWidget *buildRows(int first, int end);
    void focusRow(int index);
    void warnWhenFailed();

    double m_height;
    double m_width;
    QPointer<PurchaseInvoiceProvider> m_invoice;
    // Read once: the role's right to edit and delete stored purchases.
    bool m_canEdit = false;
    CommonHistoryView *m_history = nullptr;
    CommonSingleSelectDropdown<QString> *m_filter = nullptr;
    QPointer<QWidget> m_list;
};

// The confirmation of a deletion; on "Delete" the purchase is deleted on the
// server, then the panel's day is loaded again whatever the outcome.
QCoro::Task<void> showDeletePurchaseDialog(QWidget *context, PurchaseInvoiceProvider *invoice, QString purchaseID,
                                           QString supplierID, QString invoiceDate, bool isAux);
