#include "sales/grid/sales_tab_provider_wrapper.h"

#include "sales/model/sales_tab_provider.h"

#include <QVBoxLayout>

SalesTabProviderWrapper::SalesTabProviderWrapper(std::shared_ptr<SalesTabModel> tab, QWidget *gridSection,
                                                 QWidget *parent)
    : QWidget(parent), m_provider(new SalesTabProvider(std::move(tab), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (gridSection)
        layout->addWidget(gridSection);
}

SalesTabProvider *SalesTabProviderWrapper::providerOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *wrapper = qobject_cast<const SalesTabProviderWrapper *>(w))
            return wrapper->provider();
    return nullptr;
}
