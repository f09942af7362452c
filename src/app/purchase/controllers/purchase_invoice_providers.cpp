/*
 * Creates the state objects behind one purchase invoice screen, links them and starts the
 * invoice's first load. The bundle is a child of the screen and the parent of the states, so Qt's
 * ownership tree ends them together. Control runs from the screen's first show event through a
 * zero-delay timer to the wiring, then into the asynchronous load; saved purchases requested
 * before that load ends wait in a queue that is drained afterwards. The static lookups climb from
 * a widget to its screen's bundle, and some fall back to application-wide states.
 */
#include "purchase/controllers/purchase_invoice_providers.h"

#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_file_provider.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"

#include "purchase/models/purchase_invoice_data.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

PurchaseInvoiceMultiProvider::PurchaseInvoiceMultiProvider(QWidget *screen, QString draftID)
    : QObject(screen), m_draftID(std::move(draftID)), m_screen(screen), m_form(new PurchaseInvoiceFormController(this))
{
    publishFocusStatics();
    invoice()->setFormController(m_form);
    // Comes last because the initializer's constructor reads the bundle's screen to install its
    // event filter.
    m_initializer = new PurchaseInvoiceInitializer(this);
}

// The states are still alive here: QObject deletes children only after this body has run, so both
// can be disposed through plain pointers.
PurchaseInvoiceMultiProvider::~PurchaseInvoiceMultiProvider()
{
    if (m_invoice)
        m_invoice->dispose();
    m_form->dispose();
}

// Created on first use and kept, so every caller gets the same object; the other state getters
// follow the same pattern.
PurchaseInvoiceProvider *PurchaseInvoiceMultiProvider::invoice()
{
    if (!m_invoice)
        m_invoice = new PurchaseInvoiceProvider(this);
    return m_invoice;
}

PurchaseItemProvider *PurchaseInvoiceMultiProvider::item()
{
    if (!m_item)
        m_item = new PurchaseItemProvider(this);
    return m_item;
}

PurchaseFileProvider *PurchaseInvoiceMultiProvider::file()
{
    if (!m_file)
        m_file = new PurchaseFileProvider(this);
    return m_file;
}

PurchaseSupplierProvider *PurchaseInvoiceMultiProvider::supplier()
{
    if (!m_supplier)
        m_supplier = new PurchaseSupplierProvider(this);
    return m_supplier;
}

PurchaseHistoryProvider *PurchaseInvoiceMultiProvider::history()
{
    if (!m_history)
        m_history = new PurchaseHistoryProvider(this);
    return m_history;
}

ExcelFormatProvider *PurchaseInvoiceMultiProvider::excelFormat()
{
    if (!m_excelFormat)
        m_excelFormat = new ExcelFormatProvider(this);
    return m_excelFormat;
}

void PurchaseInvoiceMultiProvider::wire()
{
    PurchaseInvoiceProvider *state = invoice();
    state->setFormController(m_form);
    state->setHistoryProvider(history());
    state->setExcelFormatProvider(excelFormat());
    supplier()->setExcelFormatProvider(excelFormat());
    item()->setInvoiceProvider(state);
    supplier()->setInvoiceProvider(state);
    // Called only so that the object exists from now on; nothing is linked to it here.
    file();
    // Repeated after the constructor's call because the form's handles may have been given widgets
    // since then.
    publishFocusStatics();
}

void PurchaseInvoiceMultiProvider::publishFocusStatics()
{
    using Static = FocusHandle &(*)();
    // Each entry pairs a session-wide accessor with the form controller's member, so one loop can
    // serve all the handles. A new handle needs an entry here to be published.
    const std::pair<Static, FocusHandle PurchaseInvoiceFormController::*> pairs[] = {
        {&PurchaseInvoiceData::supplierParentFocus, &PurchaseInvoiceFormController::supplierParentFocus},
        {&PurchaseInvoiceData::supplierTextFocus, &PurchaseInvoiceFormController::supplierTextFocus},
        {&PurchaseInvoiceData::editButtonFocus, &PurchaseInvoiceFormController::editButtonFocus},
        {&PurchaseInvoiceData::submitButtonFocus, &PurchaseInvoiceFormController::submitButtonFocus},
        {&PurchaseInvoiceData::auxCheckBox, &PurchaseInvoiceFormController::auxCheckBox},
        {&PurchaseInvoiceData::invoiceDateFocus, &PurchaseInvoiceFormController::invoiceDateFocus},
        {&PurchaseInvoiceData::invoiceNoFocus, &PurchaseInvoiceFormController::invoiceNoFocus},
        {&PurchaseInvoiceData::paymentModeFocus, &PurchaseInvoiceFormController::paymentModeFocus},
        {&PurchaseInvoiceData::ownFormatFocus, &PurchaseInvoiceFormController::ownFormatFocus},
        {&PurchaseInvoiceData::viewFocus, &PurchaseInvoiceFormController::viewFocus},
        {&PurchaseInvoiceData::uploadFileFocus, &PurchaseInvoiceFormController::uploadFileFocus},
        {&PurchaseInvoiceData::processFileFocus, &PurchaseInvoiceFormController::processFileFocus},
    };
    // This copies the present widgets only: a form handle bound later reaches the session at the
    // next call. When several screens publish, the last call wins.
    for (const auto &[session, own] : pairs) {
        FocusHandle &handle = session();
        if (QWidget *widget = (m_form->*own).widget())
            handle.bind(widget);
        else
            handle.unbind();
    }
}

void PurchaseInvoiceMultiProvider::loadSavedPurchase(const QJsonObject &purchase)
{
    // Queued even when it can start at once, so both cases share one path: two records sent early
    // wait together, while one sent after the first load is taken immediately.
    m_pendingPurchases.append(purchase);
    if (m_firstLoadDone)
        takePendingPurchases();
}

void PurchaseInvoiceMultiProvider::takePendingPurchases()
{
    // The list is emptied before any load starts, so a call that comes back here during the loop
    // cannot start the same record twice.
    const QList<QJsonObject> pending = std::exchange(m_pendingPurchases, {});
    for (const QJsonObject &purchase : pending) {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine's frame; captures would die with the temporary lambda at the first
        // suspension. The loop does not wait for one load before starting the next.
        fireAndForget(
            [](QPointer<PurchaseInvoiceMultiProvider> bundle, QJsonObject record) -> QCoro::Task<void> {
                if (!bundle)
                    co_return;
                QPointer<QWidget> screen = bundle->m_screen;
                // The temporary controller lives until the awaited call has finished, as it
                // belongs to this full expression.
                co_await PurchaseDataController(bundle->invoice(), bundle->item())
                    .setBackendDataToView(record, PurchaseDataController::kEditPurchase, screen, true);
                // Checked again because the screen and its bundle may have been destroyed during
                // the wait.
                if (bundle)
                    Q_EMIT bundle->savedPurchaseLoaded();
            }(this, purchase),
            QStringLiteral("loading a saved purchase into the invoice screen"));
    }
}

PurchaseInvoiceInitializer::PurchaseInvoiceInitializer(PurchaseInvoiceMultiProvider *bundle)
    : QObject(bundle), m_bundle(bundle)
{
    // With no screen there is no filter, so the first load is never scheduled.
    if (QWidget *screen = bundle->screen())
        screen->installEventFilter(this);
}

bool PurchaseInvoiceInitializer::eventFilter(QObject *watched, QEvent *event)
{
    // A widget can be shown many times, for instance after being hidden; the flag and the removed
    // filter let only the first show count.
    if (event->type() == QEvent::Show && !m_scheduled && m_bundle && watched == m_bundle->screen()) {
        m_scheduled = true;
        watched->removeEventFilter(this);
        // After the first frame: the screen shows the empty invoice while it loads.
        QTimer::singleShot(0, this, &PurchaseInvoiceInitializer::runOnce);
    }
    // The show event is only observed and still reaches the screen.
    return QObject::eventFilter(watched, event);
}

void PurchaseInvoiceInitializer::runOnce()
{
    QPointer<PurchaseInvoiceMultiProvider> bundle = m_bundle;
    if (!bundle || !bundle->m_screen)
        return;
    // Must precede the load, which runs on the invoice and relies on the history state attached
    // here.
    bundle->wire();
    m_wired = true;
    PurchaseInvoiceProvider *invoice = bundle->invoice();
    // Someone else may have started the invoice already. Queued purchases are then released at
    // once, without firstLoadFinished().
    if (invoice->isInitialized() || invoice->isInitializing()) {
        bundle->m_firstLoadDone = true;
        bundle->takePendingPurchases();
        return;
    }
    // An empty ID becomes no value at all, so that initialize() does not look for a draft.
    std::optional<QString> aiDraftID;
    if (!bundle->m_draftID.isEmpty())
        aiDraftID = bundle->m_draftID;
    fireAndForget(
        [](QPointer<PurchaseInvoiceMultiProvider> bundle, QPointer<PurchaseInvoiceProvider> invoice,
           QPointer<QWidget> screen, std::optional<QString> draftID) -> QCoro::Task<void> {
            if (invoice)
                co_await invoice->initialize(screen, draftID);
            if (!bundle)
                co_return;
            // Set before the signal, so a slot that calls loadSavedPurchase() gets its load
            // started straight away. It marks the first load as ended, not as successful:
            // initialize() logs its errors and returns, and the queue is still drained.
            bundle->m_firstLoadDone = true;
            Q_EMIT bundle->firstLoadFinished();
            bundle->takePendingPurchases();
        }(bundle, invoice, bundle->m_screen, aiDraftID),
        QStringLiteral("the purchase invoice's first load"));
}

PurchaseInvoiceMultiProvider *PurchaseInvoiceMultiProvider::of(const QWidget *context)
{
    // Starts at the widget itself and looks only at direct children on each level, so the nearest
    // enclosing screen wins and a bundle deeper in a sibling branch is not picked up. A dialog
    // parented to the screen finds it too, since parentWidget() crosses window borders. A null
    // context gives null.
    for (const QWidget *widget = context; widget; widget = widget->parentWidget())
        if (auto *bundle = widget->findChild<PurchaseInvoiceMultiProvider *>(QString(), Qt::FindDirectChildrenOnly))
            return bundle;
    return nullptr;
}

// May create the bundle's invoice, as the lookup goes through the lazy getter.
PurchaseInvoiceProvider *PurchaseInvoiceProviders::main(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->invoice() : SharedStates::get<PurchaseInvoiceProvider>();
}

PurchaseItemProvider *PurchaseInvoiceProviders::item(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->item() : SharedStates::get<PurchaseItemProvider>();
}

PurchaseSupplierProvider *PurchaseInvoiceProviders::supplier(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->supplier() : SharedStates::get<PurchaseSupplierProvider>();
}

PurchaseFileProvider *PurchaseInvoiceProviders::file(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->file() : SharedStates::get<PurchaseFileProvider>();
}

// There is no shared fallback for this type, so callers outside an invoice screen must be ready
// for null; the two lookups below behave alike.
ExcelFormatProvider *PurchaseInvoiceProviders::excelFormat(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->excelFormat() : nullptr;
}

PurchaseHistoryProvider *PurchaseInvoiceProviders::history(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->history() : nullptr;
}

PurchaseInvoiceFormController *PurchaseInvoiceProviders::form(const QWidget *context)
{
    PurchaseInvoiceMultiProvider *bundle = PurchaseInvoiceMultiProvider::of(context);
    return bundle ? bundle->form() : nullptr;
}
