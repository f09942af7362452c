#pragma once

#include <QJsonObject>
#include <QList>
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

class PurchaseInvoiceInitializer;

// The state objects of one opening of the purchase invoice screen. The
// screen makes it a child of its top widget before showing it; the form
// controller is made at once, the others on first lookup, and all go with the
// bundle. Its initializer wires them and starts the invoice's first load once
// the screen has been shown (a zero-delay timer after the first show).
class PurchaseInvoiceMultiProvider : public QObject {
    Q_OBJECT
public:
    explicit PurchaseInvoiceMultiProvider(QWidget *screen, QString draftID = QString());
    ~PurchaseInvoiceMultiProvider() override;

    QString draftID() const { return m_draftID; }
    QWidget *screen() const { return m_screen; }
    PurchaseInvoiceInitializer *initializer() const { return m_initializer; }

    PurchaseInvoiceProvider *invoice();
    PurchaseInvoiceFormController *form() const { return m_form; }
    PurchaseItemProvider *item();
    PurchaseFileProvider *file();
    PurchaseSupplierProvider *supplier();
    PurchaseHistoryProvider *history();
    ExcelFormatProvider *excelFormat();

    // Ties the objects to each other, without notifying anybody, and points
    // the session's focus handles at the screen's.
    void wire();
    // The session's twelve focus handles bound to the widgets of the form
    // controller's handles of the same names (code without the screen's state,
    // such as the supplier registration, reaches the open screen through them).
    void publishFocusStatics();

    // For an opener of the screen (the global search, a notification): loads a
    // saved purchase record into this screen's own invoice, read-only as one
    // chosen in the history, once the first load has finished (at once when it
    // has). savedPurchaseLoaded() follows each load.
    void loadSavedPurchase(const QJsonObject &purchase);

Q_SIGNALS:
    void firstLoadFinished();
    void savedPurchaseLoaded();

public:

    // The bundle of the screen the widget lies in, or null.
    static PurchaseInvoiceMultiProvider *of(const QWidget *context);

private:
    friend class PurchaseInvoiceInitializer;
    void takePendingPurchases();

    QString m_draftID;
    QPointer<QWidget> m_screen;
    PurchaseInvoiceInitializer *m_initializer = nullptr;
    bool m_firstLoadDone = false;
    QList<QJsonObject> m_pendingPurchases;
    PurchaseInvoiceFormController *m_form = nullptr;
    PurchaseInvoiceProvider *m_invoice = nullptr;
    PurchaseItemProvider *m_item = nullptr;
    PurchaseFileProvider *m_file = nullptr;
    PurchaseSupplierProvider *m_supplier = nullptr;
    PurchaseHistoryProvider *m_history = nullptr;
    ExcelFormatProvider *m_excelFormat = nullptr;
};

// Wires the bundle once, on the first turn of the event loop after the
// screen was first shown, and starts the invoice's first load: suppliers,
// drafts, the day's history and, given a draft ID, that draft as "aiUpload".
// Nothing happens when the screen is gone before then, or when the invoice
// is initialised or initialising already.
class PurchaseInvoiceInitializer : public QObject {
    Q_OBJECT
public:
    explicit PurchaseInvoiceInitializer(PurchaseInvoiceMultiProvider *bundle);

    bool hasWired() const { return m_wired; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runOnce();

    QPointer<PurchaseInvoiceMultiProvider> m_bundle;
    bool m_scheduled = false;
    bool m_wired = false;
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
