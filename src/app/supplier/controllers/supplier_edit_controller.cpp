/*
 * Runs a supplier form whose field texts live in the PurchaseViewModel session, while this class
 * keeps the form's state in its own model. Changes to the GSTIN, name or area restart a one-second
 * timer, and its timeout starts a look-up that may end in a dialog of existing entities. Each
 * look-up takes a generation number before it waits and drops its reply if the number has moved
 * on. attachForm must come first, as changes made while detached start no timer, and detachForm
 * cancels what is pending. Coroutines hold guarded pointers because controller or widgets may go
 * while they wait.
 */
#include "supplier/controllers/supplier_edit_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_invoice_services.h"
#include "supplier/views/existing_entities_dialog.h"

#include <QCoroSignal>
#include <QTimer>
#include <exception>

namespace {

const QString kViewSupplier = QStringLiteral("ViewSupplier");

PurchaseViewModel &view()
{
    return PurchaseViewModel::session();
}

// The trimmed upper-case form is used for the look-up and as popup key, so " 27abc" and "27ABC"
// count as the same GSTIN.
QString gstText()
{
    return view().supplierForm().gstNumberController.trimmed().toUpper();
}

} // namespace

SupplierEditController::SupplierEditController(QObject *parent) : ChangeNotifier(parent)
{
    // Single-shot timers that are stopped and started again by each change: a look-up runs once
    // the input has been quiet for 1000 ms, not for each keystroke.
    m_gstTimer.setSingleShot(true);
    m_gstTimer.setInterval(kLookupDelayMs);
    m_addressTimer.setSingleShot(true);
    m_addressTimer.setInterval(kLookupDelayMs);
    connect(&m_gstTimer, &QTimer::timeout, this, [this] {
        fireAndForget(checkGST(m_model.dialogContext), QStringLiteral("GSTIN look-up"));
    });
    connect(&m_addressTimer, &QTimer::timeout, this, [this] {
        fireAndForget(checkAddress(m_model.dialogContext), QStringLiteral("address look-up"));
    });
}

// The button says "Register Supplier" in update mode too, until loadSupplierData has filled the
// form and changes it.
void SupplierEditController::attachForm(bool isUpdate, const QString &supplierID, QWidget *popup)
{
    m_model.isUpdateMode = isUpdate;
    m_model.showAdvancedDetails = isUpdate;
    m_model.editedSupplierID = supplierID;
    m_model.dialogContext = popup;
    m_model.submitButtonText = QStringLiteral("Register Supplier");
    m_attached = true;
    notifyListeners();
}

void SupplierEditController::detachForm()
{
    m_gstTimer.stop();
    m_addressTimer.stop();
    // Stopping the timers does not reach a request already sent; the raised numbers make its reply
    // fail the generation test.
    ++m_gstGeneration;
    ++m_addressGeneration;
    // A look-up still waiting for its reply is dropped with the form.
    m_model.isCheckingGst = false;
    m_attached = false;
}

template <typename Fn> void SupplierEditController::changeFields(Fn &&fn)
{
    // Copies taken before fn runs, to tell afterwards which inputs it changed. If both name and
    // area differ, the address listener still runs once. A change of the city alone starts
    // nothing.
    const QString gst = view().supplierForm().gstNumberController;
    const QString name = view().supplierName();
    const QString area = view().supplierForm().areaController;
    // An exception from fn leaves at this point, before any listener has run.
    fn();
    if (!m_attached)
        return;
    if (gst != view().supplierForm().gstNumberController)
        onGstChanged();
    if (name != view().supplierName() || area != view().supplierForm().areaController)
        onAddressChanged();
}

QCoro::Task<void> SupplierEditController::loadSupplierData(QWidget *formContext)
{
    QPointer<SupplierEditController> self = this;
    QPointer<QWidget> context = formContext;
    // Copied before the wait, so the log names the supplier that was asked for even if the form
    // has since moved to another.
    const QString supplierID = m_model.editedSupplierID;
    if (supplierID.isEmpty()) {
        Logger::writeLog(QStringLiteral("Supplier ID is empty, cannot load data"));
        co_return;
    }
    try {
        Logger::writeLog(QStringLiteral("Loading supplier data for ID: ") + supplierID);
        const QJsonObject record = co_await PurchaseInvoiceServices().getSupplierBySupplierID(supplierID, context);
        if (!self)
            co_return;
        if (record.isEmpty() || record.contains(QLatin1String("error"))) {
            Logger::writeLog(QStringLiteral("No supplier data found or error occurred"));
            showWarningFlashBar(m_model.dialogContext, QStringLiteral("Unable to load supplier data"));
            co_return;
        }
        // The record itself holds bank and tax numbers: the log names the supplier only.
        Logger::writeLog(QStringLiteral("Supplier data loaded: ") + supplierID);
        // A throw for an unusable record is caught below, so the button keeps its register text
        // and the user gets a warning.
        populateFormWithSupplierData(record);
        m_model.showAdvancedDetails = true;
        m_model.submitButtonText = QStringLiteral("Update Supplier");
        notifyListeners();
        Logger::writeLog(QStringLiteral("Supplier form populated successfully"));
    } catch (const std::exception &error) {
        const QString text = QStringLiteral("Error loading supplier data: ") + QString::fromUtf8(error.what());
        Logger::writeLog(text);
        // Logging needs no member, but the warning reads m_model, so it must wait for this test.
        if (self)
            showWarningFlashBar(m_model.dialogContext, text);
    }
}

// Clears first, so popup keys and flags of the previous supplier are gone before the fill. On an
// attached form the fill counts as a change and can start both look-ups; in update mode the GSTIN
// check ignores a hit on the edited supplier itself.
void SupplierEditController::populateFormWithSupplierData(const QJsonObject &record)
{
    clearSupplierForm();
    Logger::writeLog(QStringLiteral("SUPPLIER DATA: ")
                     + record.value(QLatin1String("supplierID")).toString(QStringLiteral("(no ID)")));
    changeFields([&record] { SupplierForm::fillFields(view(), record); });
    m_model.showAdvancedDetails = true;
    notifyListeners();
}

void SupplierEditController::clearSupplierForm()
{
    changeFields([] { SupplierForm::clearFields(view()); });
    m_model.clearGstFlags();
    m_model.lastGstPopupKey.reset();
    m_model.lastAddressPopupKey.reset();
    m_model.isPopupOpen = false;
    m_model.isCheckingGst = false;
    // Follows changeFields, whose address listener may have started the timer during the clear.
    m_addressTimer.stop();
    ++m_addressGeneration;
    notifyListeners();
}

// Old results are dropped at once, before the new text is examined, so a warning about the
// previous GSTIN does not stay beside the new one.
void SupplierEditController::onGstChanged()
{
    const QString gstin = gstText();
    m_gstTimer.stop();
    ++m_gstGeneration;
    m_model.clearGstFlags();
    m_model.lastGstPopupKey.reset();
    notifyListeners();
    if (gstin.isEmpty())
        return;
    if (SupplierForm::isLookupGstin(gstin) && m_attached)
        m_gstTimer.start();
}

// In update mode it asks whether another supplier holds the GSTIN; in register mode it fetches the
// entities that have it and offers them in a dialog.
QCoro::Task<void> SupplierEditController::checkGST(QWidget *formContext)
{
    QPointer<SupplierEditController> self = this;
    QPointer<QWidget> context = formContext;
    const QString gstin = gstText();
    if (gstin.isEmpty()) {
        m_model.clearGstFlags();
        notifyListeners();
        co_return;
    }
    if (!SupplierForm::isLookupGstin(gstin))
        co_return;
    // Taking a new number also makes an earlier look-up stale. The timer is stopped because a
    // direct call may come while it is running, and would be followed by a second request.
    const quint64 generation = ++m_gstGeneration;
    m_gstTimer.stop();
    m_model.isCheckingGst = true;
    notifyListeners();
    try {
        if (m_model.isUpdateMode) {
            const QString editedID = m_model.editedSupplierID;
            const QJsonObject reply = co_await PurchaseInvoiceServices().checkGstExistsService(gstin, context);
            if (!self || generation != m_gstGeneration)
                co_return;
            m_model.clearGstFlags();
            if (reply.value(QLatin1String("exists")).toBool()) {
                const QString foundID = reply.value(QLatin1String("supplierID")).toString();
                // The supplier being edited naturally owns its GSTIN; a hit with a different ID is
                // reported.
                if (foundID != editedID) {
                    m_model.gstRegisteredElsewhere = true;
                    m_model.registeredEntityName = reply.value(QLatin1String("entityName")).toString();
                    m_model.existingSupplier = reply;
                }
            }
            notifyListeners();
        } else {
            const QJsonArray entities = co_await PurchaseInvoiceServices().getEntitiesByGSTService(gstin, context);
            if (!self || generation != m_gstGeneration)
                co_return;
            m_model.clearGstFlags();
            notifyListeners();
            // The key remembers which GSTIN already had its popup: checking the same text again
            // does not reopen it, while any change resets the key.
            if (!entities.isEmpty() && m_model.lastGstPopupKey != gstin) {
                m_model.lastGstPopupKey = gstin;
                // Ends the busy state before the dialog, as the wait below lasts until the user
                // closes it.
                m_model.isCheckingGst = false;
                notifyListeners();
                co_await showExistingEntities(context, SupplierForm::gstSubtitle(gstin),
                                              SupplierForm::entitiesMessage(entities.size(), false), entities);
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("GST check failed: ") + QString::fromUtf8(error.what()));
        if (!self)
            co_return;
    }
    // An older look-up must not end the busy state of a newer one. After detachForm no form shows
    // it, so it is cleared in any case.
    if (generation == m_gstGeneration || !m_attached) {
        m_model.isCheckingGst = false;
        notifyListeners();
    }
}

void SupplierEditController::onAddressChanged()
{
    const QString name = view().supplierName().trimmed();
    const QString area = view().supplierForm().areaController.trimmed();
    m_addressTimer.stop();
    // Replies for the previous name or area become stale here, even if the new input is incomplete
    // and starts no look-up.
    ++m_addressGeneration;
    m_model.lastAddressPopupKey.reset();
    notifyListeners();
    if (!name.isEmpty() && !area.isEmpty() && m_attached)
        m_addressTimer.start();
}

// Name and area are required, the city only narrows the search. Everything is read before the
// wait, so request, popup key and subtitle describe the same input.
QCoro::Task<void> SupplierEditController::checkAddress(QWidget *formContext)
{
    QPointer<SupplierEditController> self = this;
    QPointer<QWidget> context = formContext;
    const QString name = view().supplierName().trimmed();
    const QString area = view().supplierForm().areaController.trimmed();
    const QString city = view().supplierForm().cityController.trimmed();
    if (name.isEmpty() || area.isEmpty()) {
        notifyListeners();
        co_return;
    }
    const quint64 generation = ++m_addressGeneration;
    // An empty city is passed as "not given" and not as an empty text.
    std::optional<QString> givenCity;
    if (!city.isEmpty())
        givenCity = city;
    try {
        const QJsonArray entities =
            co_await PurchaseInvoiceServices().getEntitiesByAddressService(name, area, givenCity, context);
        if (!self || generation != m_addressGeneration)
            co_return;
        notifyListeners();
        const QString key = SupplierForm::addressKey(name, area, city);
        if (!entities.isEmpty() && m_model.lastAddressPopupKey != key) {
            m_model.lastAddressPopupKey = key;
            co_await showExistingEntities(context, SupplierForm::addressSubtitle(name, area, city),
                                          SupplierForm::entitiesMessage(entities.size(), true), entities);
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Address check failed: ") + QString::fromUtf8(error.what()));
    }
}

// Subtitle, message and entities are taken by value, since the coroutine may still run after the
// caller's variables are gone.
QCoro::Task<void> SupplierEditController::showExistingEntities(QWidget *formContext, QString subtitle,
                                                               QString message, QJsonArray entities)
{
    // One dialog at a time: if the GSTIN and address look-ups both find something, the second call
    // ends without showing its result.
    if (m_model.isPopupOpen)
        co_return;
    QPointer<SupplierEditController> self = this;
    QPointer<QWidget> context = formContext;
    QWidget *parent = m_model.dialogContext ? m_model.dialogContext.data() : context.data();
    m_model.isPopupOpen = true;
    auto *dialog = new ExistingEntitiesDialog(ExistingEntitiesDialog::entriesOf(entities), subtitle, message, parent);
    // The dialog belongs to the form's widget and may be destroyed with it during the wait; the
    // guard is then null and nothing is deleted twice.
    QPointer<ExistingEntitiesDialog> guard = dialog;
    Q_EMIT entitiesDialogShown(dialog);
    const std::optional<QJsonObject> chosen = co_await dialog->choose();
    if (guard)
        guard->deleteLater();
    if (!self)
        co_return;
    // Must be reset before switching, or later look-ups could not open a dialog.
    m_model.isPopupOpen = false;
    notifyListeners();
    if (chosen)
        switchToSelectedEntity(context, *chosen);
}

void SupplierEditController::switchToSelectedEntity(QWidget *formContext, const QJsonObject &entity)
{
    // Going through QVariant accepts an ID sent as a number as well as one sent as text: 42
    // becomes "42". A missing ID gives an empty text and the warning.
    const QString entityID = entity.value(QLatin1String("entityID")).toVariant().toString();
    if (entityID.isEmpty()) {
        showWarningFlashBar(m_model.dialogContext ? m_model.dialogContext.data() : formContext,
                            QStringLiteral("Invalid entity selected"));
        return;
    }
    Q_EMIT leaveFormRequested();
    // After the popup is gone: the supplier view of that entity, with no supplier ID.
    QTimer::singleShot(0, this, [entityID] {
        if (Navigator *navigator = GlobalKeyService::navigator())
            navigator->pushNamed(kViewSupplier, {QString(), QStringLiteral("0"), entityID});
    });
}
