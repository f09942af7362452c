/*
 * Owns the application's shared state objects and hands them out by type. A fixed table of slots,
 * built from the State and SessionState templates, says how to make each object and which types it
 * answers for; the constructor indexes those types and installs this store in SharedStates. obtain
 * creates an object on first request, renewSession drops the session's objects so that the next
 * request makes new ones, and the destructor drops them all. Both walk the table backwards, so its
 * order decides what outlives what.
 */
#include "root/app_states.h"

#include "core/controllers/backend_process_controller.h"
#include "core/controllers/settings_controller.h"
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/models/drop_down_list_values.h"
#include "core/models/inventory_search.h"
#include "core/models/negativeinventory_provider.h"
#include "core/session/pos_terminal_state.h"
#include "core/session/session_providers.h"
#include "core/session/signed_in_user_state.h"
#include "customer/controllers/customer_view_controller.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/inventory_home_controller.h"
#include "inventory/by_expiry/controllers/expiry_inventory_services.h"
#include "inventory/by_sku/views/edit_inventory_screen.h"
#include "migration/controllers/migration_provider.h"
#include "printing/controllers/print_preview_controller.h"
#include "purchase/controllers/purchase_file_provider.h"
#include "purchase/controllers/purchase_home_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/views/purchase_return_form.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "reports/services/report_services.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/extra_online_discount.h"
#include "sales/model/sales_model.h"
#include "sales/view/sales_tab_focus.h"
#include "setup/controllers/setup_module_provider.h"
#include "sku/controllers/edit_sku_state.h"
#include "startup/controllers/login_view_controller.h"
#include "startup/controllers/pos_setup_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "supplier/controllers/supplier_edit_controller.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "widgets/search/common_search_provider.h"

#include <utility>

// One row of the table. It owns its object through unique_ptr, so a Slot can be moved but not
// copied.
struct AppStates::Slot {
    const char *name;
    QObject *(*create)();
    // Belongs to the signed-in session: made anew for each one.
    bool sessionScoped = false;
    // The types this object answers for: its own class first, then the
    // interfaces of lower layers that it implements.
    std::vector<std::pair<std::type_index, void *(*)(QObject *)>> answersFor;
    // Null until the type is first asked for, and null again for a session slot after
    // renewSession.
    std::unique_ptr<QObject> object;
};

namespace {

// Describes a state of class T that can also be asked for under each of Interfaces.
// SplashScreenController, for example, is listed with SignedInUserState, so both types lead to the
// same single object.
template <class T, class... Interfaces>
struct State {
    static AppStates::Slot slot()
    {
        // The values follow the order of Slot's members, so a member added in the middle must be
        // added here too. The lambdas capture nothing, which lets them convert to plain function
        // pointers.
        AppStates::Slot s{T::staticMetaObject.className(), []() -> QObject * { return new T; }, false, {}, nullptr};
        // The pointer loses its type as void*, so it must first be cast to exactly the type it is
        // registered under. An interface goes through T because, with several base classes, its
        // address may differ from that of the QObject.
        s.answersFor.emplace_back(typeid(T), [](QObject *o) -> void * { return static_cast<T *>(o); });
        (s.answersFor.emplace_back(typeid(Interfaces),
                                   [](QObject *o) -> void * { return static_cast<Interfaces *>(static_cast<T *>(o)); }),
         ...);
        return s;
    }
};

// A state object of the signed-in session.
template <class T, class... Interfaces>
struct SessionState {
    static AppStates::Slot slot()
    {
        AppStates::Slot s = State<T, Interfaces...>::slot();
        s.sessionScoped = true;
        return s;
    }
};

// The comma fold runs from left to right, so the slots stand in the order of the template
// arguments. They are pushed one by one because an initializer list would have to copy them.
template <class... States>
std::vector<AppStates::Slot> table()
{
    std::vector<AppStates::Slot> entries;
    entries.reserve(sizeof...(States));
    (entries.push_back(States::slot()), ...);
    return entries;
}

// The fixed order of the root's shared state objects. The terminal's record
// stands before the sales session that watches it.
std::vector<AppStates::Slot> rootTable()
{
    // Position fixes only the order of destruction; creation follows the first request. A state
    // that watches another at its end must stand after it, and one that belongs to the signed-in
    // user must be a SessionState, or it keeps its data across renewSession.
    return table<State<SalesProvider>, SessionState<PosTerminalState>, SessionState<SalesModel>,
                 SessionState<SalesTabFocusTable>, SessionState<CustomerInputModel>, SessionState<BillMessage>,
                 SessionState<TopBarNotifications>, State<ExtraOnlineDiscount>, State<MigrationProvider>,
                 State<SessionProvider>, State<SettingProvider>, State<DropDownListValues>, State<EditSKUInstance>, State<InventoryBySku::EditInventoryViewState>,
                 State<SupplierProvider>, State<InventorySearch>, SessionState<NegativeinventoryProvider>,
                 SessionState<InventoryAdd::AddInventoryModel>,
                 SessionState<TransferInventoryProvider>, State<PurchaseInvoiceProvider>, State<PurchaseSupplierProvider>,
                 State<PurchaseItemProvider>, State<PurchaseFileProvider>, State<PurchaseReturnController>, State<PurchaseReturnFormState>,
                 SessionState<PurchaseViewModel>, SessionState<PurchaseInvoiceData>,
                 State<BackendProcessController>, State<SplashScreenController, SignedInUserState>,
                 State<MainSalesControllers>, State<SmallSalesControllers>, State<CommonSalesProvider>,
                 State<CustomerViewController>, State<POSSetupViewController>, State<SettingsController>,
                 State<CommonSearchProvider>, State<CollapseProvider>, State<LoginViewController>,
                 State<SupplierEditController>, State<SupplierSettlementController>, SessionState<SupplierModel>, State<PrintPreviewController>,
                 State<TopBarController>, State<PurchaseHomeController>, State<InventoryHomeController>,
                 State<InventoryByExpiry::InventoryExpiryServices>, State<SalesSideViewController>,
                 State<UIComponentEntitlementController>, State<ReportServices>, State<SetupModuleProvider>>();
}

} // namespace

AppStates::AppStates() : m_slots(rootTable())
{
    // The index keeps slot positions together with the cast for each type, so the table must not
    // be reordered or shortened afterwards.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        for (const auto &[type, cast] : m_slots[i].answersFor)
            m_byType.emplace(type, std::make_pair(i, cast));
    // Installed last, once lookups can be answered; the store that was there before is kept for
    // the destructor.
    m_previous = SharedStates::install(this);
}

AppStates::~AppStates()
{
    // Innermost first: an outer object never goes while an inner one that may
    // watch it is still alive. Each is still readable while the ones after it go.
    m_tearingDown = true;
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
        it->object.reset();
    // Puts the earlier store back only while this one is still installed, so a store installed
    // later is not pushed out.
    if (SharedStates::store() == this)
        SharedStates::install(m_previous);
}

// Gives null for a type not in the table, and during teardown for an object that is already gone
// or was never made, so callers in destructors must check the result.
void *AppStates::obtain(std::type_index type)
{
    const auto it = m_byType.find(type);
    if (it == m_byType.end())
        return nullptr;
    Slot &slot = m_slots[it->second.first];
    if (!slot.object) {
        // Nothing is created while the root goes.
        if (m_tearingDown)
            return nullptr;
        // The slot is filled only after create returns. A constructor may ask for other states,
        // but one that asks for its own type, directly or through another state, would recurse
        // without end.
        slot.object.reset(slot.create());
    }
    // The cast stored for the requested type, not for the slot, gives the pointer its right
    // address.
    return it->second.second(slot.object.get());
}

// Only destroys; each session object is made again when it is next asked for. Pointers to session
// objects obtained earlier are invalid afterwards and must be fetched again.
void AppStates::renewSession()
{
    if (m_tearingDown || m_renewing)
        return;
    // Keeps a destructor run by the loop from starting a second renewal inside this one.
    m_renewing = true;
    // Innermost first, as at teardown: an outer session object is still
    // readable while an inner one that may watch it goes.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
        if (it->sessionScoped)
            it->object.reset();
    m_renewing = false;
}

// Looks without creating, unlike obtain; an unknown type gives false.
bool AppStates::created(std::type_index type) const
{
    const auto it = m_byType.find(type);
    return it != m_byType.end() && m_slots[it->second.first].object != nullptr;
}

// Reads a fresh table rather than m_slots. This creates no state objects, since a slot holds only
// the function that would make one.
QStringList AppStates::names()
{
    QStringList out;
    for (const Slot &slot : rootTable())
        out << QString::fromLatin1(slot.name);
    return out;
}

QStringList AppStates::sessionNames()
{
    QStringList out;
    for (const Slot &slot : rootTable())
        if (slot.sessionScoped)
            out << QString::fromLatin1(slot.name);
    return out;
}

// Lists what exists at this moment, in table order and not in order of creation.
QStringList AppStates::createdNames() const
{
    QStringList out;
    for (const Slot &slot : m_slots)
        if (slot.object)
            out << QString::fromLatin1(slot.name);
    return out;
}
