/*
 * Joins a tab's provider and its grid section in one widget, so that widgets below find the
 * provider by walking up their parents. The provider is made in the initializer list, before the
 * section, which lets a factory receive it.
 */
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
    m_section = gridSection;
}

SalesTabProviderWrapper::SalesTabProviderWrapper(std::shared_ptr<SalesTabModel> tab, const SectionFactory &makeSection,
                                                 QWidget *parent)
    : QWidget(parent), m_provider(new SalesTabProvider(std::move(tab), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout adopts the section only after the factory returns. A section made without a
    // parent cannot reach this wrapper through providerOf() while it is being constructed, hence
    // the argument.
    m_section = makeSection ? makeSection(m_provider) : nullptr;
    if (m_section)
        layout->addWidget(m_section);
}

SalesTabProviderWrapper *SalesTabProviderWrapper::mainGrid(std::shared_ptr<SalesTabModel> tab,
                                                           CommonSalesProvider *commonSalesProvider,
                                                           MainSalesControllers *mainSalesControllers,
                                                           SalesGridSection::Config config, QWidget *parent)
{
    return new SalesTabProviderWrapper(
        std::move(tab),
        [&](SalesTabProvider *provider) -> QWidget * {
            return new SalesGridSection(provider, commonSalesProvider, mainSalesControllers, std::move(config));
        },
        parent);
}

SalesTabProvider *SalesTabProviderWrapper::providerOf(const QWidget *widget)
{
    // The walk starts at the widget itself; a null widget skips the loop and gives null.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *wrapper = qobject_cast<const SalesTabProviderWrapper *>(w))
            return wrapper->provider();
    return nullptr;
}
