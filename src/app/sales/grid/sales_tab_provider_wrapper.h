#pragma once

#include <QWidget>
#include <memory>

class SalesTabModel;
class SalesTabProvider;

// Places a bill grid section under a new SalesTabProvider of its tab; the
// section and everything inside it find that provider with providerOf().
class SalesTabProviderWrapper : public QWidget {
    Q_OBJECT
public:
    SalesTabProviderWrapper(std::shared_ptr<SalesTabModel> tab, QWidget *gridSection, QWidget *parent = nullptr);

    SalesTabProvider *provider() const { return m_provider; }
    // The provider of the nearest wrapper above the widget (the widget itself
    // included); null outside any wrapper.
    static SalesTabProvider *providerOf(const QWidget *widget);

private:
    SalesTabProvider *m_provider = nullptr;
};
