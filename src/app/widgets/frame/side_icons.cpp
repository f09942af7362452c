#include "widgets/frame/side_icons.h"

SideIcons::SideIcons(QString currentScreen, QWidget *parent) : QWidget(parent), m_currentScreen(std::move(currentScreen))
{
    setFocusPolicy(Qt::NoFocus);
}
