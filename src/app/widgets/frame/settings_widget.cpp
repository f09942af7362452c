#include "widgets/frame/settings_widget.h"

SettingsWidget::SettingsWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

SettingsWidget::~SettingsWidget() = default;

QRect SettingsWidget::panelGeometry(const QSizeF &window)
{
    return QRect(int(window.width() * 0.025), int(window.height() * 0.44), int(window.width() * 0.31),
                 int(window.height() * 0.5));
}

void SettingsWidget::buildView()
{
}
