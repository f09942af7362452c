#include "widgets/frame/top_bar.h"

TopBar::TopBar(QString screenName, bool isSidePanelCollapsed, QWidget *parent)
    : QWidget(parent), m_screenName(std::move(screenName)), m_isSidePanelCollapsed(isSidePanelCollapsed)
{
}

TopBar::~TopBar() = default;

void TopBar::setSidePanelCollapsed(bool collapsed)
{
    m_isSidePanelCollapsed = collapsed;
}
