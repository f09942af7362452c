#include "sales/view/bill_option_dialog.h"

#include "core/logging/logger.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_tab_model.h"

#include <QPushButton>
#include <QVBoxLayout>

BillOptionDialog::BillOptionDialog(double width, double height, std::shared_ptr<SalesTabModel> tab, QWidget *parent)
    : QDialog(parent), m_tab(tab)
{
    setWindowTitle(QStringLiteral("Print"));
    setModal(true);
    // A quarter of the screen's width, enough height for four buttons.
    resize(qMax(240, static_cast<int>(width / 4)), qMax(160, static_cast<int>(height / 3)));
    auto *layout = new QVBoxLayout(this);
    Q_UNUSED(layout);
    if (!tab)
        return;
    if (tab->hasSalesBill)
        addOption(QStringLiteral("GST Invoice"), &MainSalesControllers::openSalesBill);
    if (tab->hasAuxBill)
        addOption(QStringLiteral("Other Product Information"), &MainSalesControllers::openSalesAuxBill);
    if (tab->hasReturnBill)
        addOption(QStringLiteral("Return Slip"), &MainSalesControllers::openReturnBill);
    if (tab->hasReturnAuxBill)
        addOption(QStringLiteral("Return Aux Slip"), &MainSalesControllers::openReturnAuxBill);
    if (!m_buttons.isEmpty()) {
        m_buttons.first()->setDefault(true);
        m_buttons.first()->setFocus();
    }
}

QPushButton *BillOptionDialog::button(const QString &label) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == label)
            return b;
    return nullptr;
}

void BillOptionDialog::addOption(const QString &label, void (*open)(QWidget *, const SalesTabModel &))
{
    auto *button = new QPushButton(label, this);
    layout()->addWidget(button);
    m_buttons.append(button);
    connect(button, &QPushButton::clicked, this, [this, open] {
        const std::shared_ptr<SalesTabModel> tab = m_tab.lock();
        if (!tab) {
            Logger::writeLog(QStringLiteral("SALES      |  bill choice of a closed tab dropped"));
            reject();
            return;
        }
        open(parentWidget(), *tab);
        accept();
    });
}
