/*
 * Builds the page around one table and swaps it with a spinner page as the controller reports its
 * state. The constructor makes the controller, then the two stacked pages, then the scaffold that
 * holds the stack. From then on control comes from the controller's changed signal, which runs
 * follow() to choose the visible page.
 */
#include "inventory/by_expiry/views/view_inventory_screen.h"

#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "widgets/busy_spinner.h"
#include "widgets/frame/common_structure_view.h"

#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace InventoryByExpiry {

ViewInventoryScreen::ViewInventoryScreen(InventoryExpiry expiry, QList<InventoryRecordPtr> records, int inventoryType,
                                         InventoryTableActions actions, QWidget *parent)
    : QWidget(parent), m_expiry(std::move(expiry)), m_inventoryType(inventoryType)
{
    setObjectName(QStringLiteral("ViewInventoryScreen"));
    m_controller = new InventoryController(std::move(records), this);

    m_body = new QStackedWidget;
    m_spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    m_spinner = new BusySpinner(32, Qt::black, 3, m_spinnerPage);
    m_spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The expiry argument was moved into m_expiry in the initialiser list, so the month has to be
    // read from the member.
    m_table = new InventoryTable(m_controller, m_expiry.month, m_inventoryType, std::move(actions), m_body);
    m_body->addWidget(m_spinnerPage);
    m_body->addWidget(m_table);
    m_body->setCurrentWidget(m_table);

    CommonStructureView::setShowOptionWidget(false);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    m_scaffold = new CommonStructureView(m_body, [](QJsonObject) {}, [] {}, QStringLiteral("Inventory"), false,
                                         options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_controller, &InventoryController::changed, this, &ViewInventoryScreen::follow);
    // The signal reports later changes only, so the first page is chosen by a direct call.
    follow();
}

ViewInventoryScreen::~ViewInventoryScreen() = default;

bool ViewInventoryScreen::showsSpinner() const
{
    return m_body->currentWidget() == m_spinnerPage;
}

void ViewInventoryScreen::follow()
{
    const bool loading = m_controller->isLoading();
    m_body->setCurrentWidget(loading ? m_spinnerPage : static_cast<QWidget *>(m_table));
    // Only the step from loading to idle resets the scroll position. A change that arrives while
    // idle leaves the table where the user scrolled it, which is why the previous state is kept in
    // m_wasLoading.
    if (m_wasLoading && !loading) {
        // The table comes back at its top left, as it is drawn afresh.
        m_table->view()->verticalScrollBar()->setValue(0);
        m_table->view()->horizontalScrollBar()->setValue(0);
    }
    m_wasLoading = loading;
}

} // namespace InventoryByExpiry
