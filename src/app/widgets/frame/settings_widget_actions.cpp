#include "widgets/frame/settings_widget.h"

QCoro::Task<void> SettingsWidget::sendLogsToEmail()
{
    co_return;
}

QCoro::Task<void> SettingsWidget::sendEmailWithMultipleAttachments(QString, QString, QStringList)
{
    co_return;
}

QCoro::Task<void> SettingsWidget::downloadAndUpdate(QString)
{
    co_return;
}

QCoro::Task<void> SettingsWidget::refreshSettings()
{
    co_return;
}
