#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ExcelFormatProvider;
class PurchaseFileProvider;
class PurchaseHistoryProvider;
class PurchaseInvoiceFormController;
class PurchaseInvoiceProvider;
class PurchaseItemProvider;
class PurchaseSupplierProvider;
class QWidget;

// The state objects of one opening of the purchase invoice screen. The
// screen makes it a child of its top widget; the form controller is made at
// once, the others on first lookup, and all go with the bundle.
class PurchaseInvoiceMultiProvider : public QObject {
    Q_OBJECT
public:
    explicit PurchaseInvoiceMultiProvider(QWidget *screen, QString draftID = QString());
    ~PurchaseInvoiceMultiProvider() override;

    QString draftID() const { return m_draftID; }

    PurchaseInvoiceProvider *invoice();
    PurchaseInvoiceFormController *form() const { return m_form; }
    PurchaseItemProvider *item();
    PurchaseFileProvider *file();
    PurchaseSupplierProvider *supplier();
    PurchaseHistoryProvider *history();
    ExcelFormatProvider *excelFormat();

    // Ties the objects to each other, without notifying anybody.
    void wire();

    // The bundle of the screen the widget lies in, or null.
    static PurchaseInvoiceMultiProvider *of(const QWidget *context);

private:
    QString m_draftID;
    PurchaseInvoiceFormController *m_form = nullptr;
    PurchaseInvoiceProvider *m_invoice = nullptr;
    PurchaseItemProvider *m_item = nullptr;
    PurchaseFileProvider *m_file = nullptr;
    PurchaseSupplierProvider *m_supplier = nullptr;
    PurchaseHistoryProvider *m_history = nullptr;
    ExcelFormatProvider *m_excelFormat = nullptr;
};

// The nearest state object of each type for a caller: its screen's bundle
// when the caller lies in a purchase invoice screen, else the
// application-wide one (none of the last three types has one: null).
class PurchaseInvoiceProviders {
public:
    static PurchaseInvoiceProvider *main(const QWidget *context);
    static PurchaseItemProvider *item(const QWidget *context);
    static PurchaseSupplierProvider *supplier(const QWidget *context);
    static PurchaseFileProvider *file(const QWidget *context);
    static ExcelFormatProvider *excelFormat(const QWidget *context);
    static PurchaseHistoryProvider *history(const QWidget *context);
    static PurchaseInvoiceFormController *form(const QWidget *context);
};
