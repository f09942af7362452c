#pragma once

#include "core/calculations/money.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BusySpinner;
class CommonStructureView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SupplierProvider;

// "Manage Suppliers": the suppliers the store owes money, with the amount owed and the
// last payment, a search by name, the total owed, and per supplier its view and the
// settlement dialog. The rows come from the session's outstanding list.
class SuppliersListView : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersListView(QWidget *parent = nullptr);
    ~SuppliersListView() override;

    // The sum of "totalOutstandingValue" over the records.
    static Money getTotatOutstandValue(const QList<QJsonObject> &records);
    // The records whose "supplierName" holds the text in any case, in list order.
    static QList<QJsonObject> matchingSuppliers(const QList<QJsonObject> &records, const QString &text);
    // A row's texts, by column: name, outstanding, last paid amount, date, mode.
    static QStringList rowTexts(const QJsonObject &record);

    void searchSupplierInSupplierList(const QString &text);
    // The search icon and the search box's close icon.
    void toggleSearch();
    // Rebuilds the rows from the present list and loading flag.
    void buildView();

    bool isSearching() const { return m_isSearching; }
    int hoveredIndex() const { return m_hoveredIndex; }
    Money totalOutstandingOfSuppliers() const { return m_total; }
    // The records the rows show, in shown order.
    const QList<QJsonObject> &shownRecords() const { return m_shown; }

    QLineEdit *searchBox() const { return m_searchBox; }
    QToolButton *searchButton() const { return m_searchButton; }
    QToolButton *closeSearchButton() const { return m_closeSearchButton; }
    QLabel *totalLabel() const { return m_totalLabel; }
    BusySpinner *spinner() const { return m_spinner; }
    QWidget *rowsHost() const { return m_rowsHost; }
    QPushButton *nameButton(int row) const { return m_nameButtons.value(row); }
    QToolButton *payButton(int row) const { return m_payButtons.value(row); }
    CommonStructureView *scaffold() const { return m_scaffold; }

Q_SIGNALS:
    // A row's pay button, after SupplierModel names the supplier.
    void settlementRequested(const QString &supplierID, const QString &supplierName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSupplierView(int row);
    void paySupplier(int row);
    QWidget *buildRow(int row, const QJsonObject &record);

    QPointer<SupplierProvider> m_provider;
    bool m_isSearching = false;
    int m_hoveredIndex = -1;
    Money m_total;
    QList<QJsonObject> m_shown;
    CommonStructureView *m_scaffold = nullptr;
    QStackedWidget *m_heading = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_closeSearchButton = nullptr;
    QStackedWidget *m_body = nullptr;
    BusySpinner *m_spinner = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLabel *m_totalLabel = nullptr;
    QList<QPushButton *> m_nameButtons;
    QList<QToolButton *> m_payButtons;
};
