/*
 * Puts the supplier form in a card over the page and registers a factory that opens it by name
 * with a list of arguments. The body signals a save, which accepts the dialog; the close button
 * goes through reject(), which empties the shared purchase fields and detaches the form. A leave
 * request from the shared supplier controller closes the popup as rejected with the values kept,
 * and m_leaving marks that case.
 */
#include "supplier/views/register_supplier_popup.h"

#include "core/navigation/global_key_service.h"
#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_edit_controller.h"
#include "supplier/models/supplier_edit_model.h"
#include "supplier/views/register_supplier_body.h"
#include "widgets/focus_handle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const ScreenRegistration registration(QStringLiteral("RegisterSupplierPopup"), [](const QVariantList &args) {
    // Arguments go by position: update flag, supplier id, supplier name. value() gives an invalid
    // QVariant for a missing position, so an empty list opens a plain registration.
    return new RegisterSupplierPopup(GlobalKeyService::currentContext(), args.value(0).toBool(),
                                     args.value(1).toString(), args.value(2).toString());
});

} // namespace

RegisterSupplierPopup::RegisterSupplierPopup(QWidget *context, bool isUpdate, QString supplierID,
                                             QString supplierName, std::function<void()> onRegistered)
    : OverlayDialog(context)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("registerSupplierCard"));
    card->setStyleSheet(QStringLiteral("#registerSupplierCard { background: white; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    m_title = new QLabel(isUpdate ? QStringLiteral("Update ") + supplierName : QStringLiteral("Register Supplier"),
                         card);
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    m_close = new QPushButton(QStringLiteral("✕"), card);
    m_close->setFlat(true);
    m_close->setAutoDefault(false);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Close"));
    top->addWidget(m_title, 1);
    top->addWidget(m_close);
    layout->addLayout(top);
    // The id and the callback are handed over here, so neither parameter may be read after this
    // line.
    m_body = new RegisterSupplierBody(this, isUpdate, std::move(supplierID), std::move(onRegistered), card);
    layout->addWidget(m_body, 1);
    const QSizeF area = areaSize();
    // An area of 1000 by 800 gives a card of 800 by 680, which then is also its minimum size.
    card->resize(qRound(area.width() * 0.8), qRound(area.height() * 0.85));
    card->setMinimumSize(card->size());
    setCard(card);

    connect(m_close, &QPushButton::clicked, this, &RegisterSupplierPopup::reject);
    connect(m_body, &RegisterSupplierBody::registered, this, &QDialog::accept);
    connect(SharedStates::get<SupplierEditController>(), &SupplierEditController::leaveFormRequested, this, [this] {
        // The controller is shared, so its request can also reach a popup that is not on screen.
        if (!isVisible())
            return;
        // Set before done(), so that a reject() reached while closing does not clear the values.
        m_leaving = true;
        done(QDialog::Rejected);
    });
}

QString RegisterSupplierPopup::title() const
{
    return m_title->text();
}

void RegisterSupplierPopup::clearSupplierForm()
{
    SupplierForm::clearFields(PurchaseViewModel::session());
}

void RegisterSupplierPopup::reject()
{
    // Close control, Escape or a click outside: the next opening starts empty.
    if (!m_leaving) {
        SupplierEditController *ctrl = SharedStates::get<SupplierEditController>();
        // The fields must be empty before the two change handlers below run, as they stand in for
        // the listeners of those fields.
        clearSupplierForm();
        // The cleared GSTIN, name and area reset the look-ups as their listeners would.
        ctrl->onGstChanged();
        ctrl->onAddressChanged();
        ctrl->detachForm();
        PurchaseInvoiceData::supplierTextFocus().requestFocus();
    }
    OverlayDialog::reject();
}
