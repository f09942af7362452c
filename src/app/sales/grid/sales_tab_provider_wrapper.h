#pragma once

#include "sales/grid/sales_grid_section.h"

#include <QWidget>
#include <functional>
#include <memory>

class SalesTabModel;
class SalesTabProvider;

// Places a bill grid section under a new SalesTabProvider of its tab; the
// section and everything inside it find that provider with providerOf().
class SalesTabProviderWrapper : public QWidget {
    Q_OBJECT
public:
    SalesTabProviderWrapper(std::shared_ptr<SalesTabModel> tab, QWidget *gridSection, QWidget *parent = nullptr);
    // The section is made under the new provider, which it needs from the start.
    using SectionFactory = std::function<QWidget *(SalesTabProvider *provider)>;
    SalesTabProviderWrapper(std::shared_ptr<SalesTabModel> tab, const SectionFactory &makeSection,
                            QWidget *parent = nullptr);
    // The main bill grid of the tab under its own provider.
    static SalesTabProviderWrapper *mainGrid(std::shared_ptr<SalesTabModel> tab,
                                             CommonSalesProvider *commonSalesProvider,
                                             MainSalesControllers *mainSalesControllers,
                                             SalesGridSection::Config config, QWidget *parent = nullptr);

    QWidget *gridSection() const { return m_section; }

    SalesTabProvider *provider() const { return m_provider; }
    // The provider of the nearest wrapper above the widget (the widget itself
    // included); null outside any wrapper.
    static SalesTabProvider *providerOf(const QWidget *widget);

private:
    SalesTabProvider *m_provider = nullptr;
    QWidget *m_section = nullptr;
};
