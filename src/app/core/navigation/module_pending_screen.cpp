/*
 * Builds a page with one centred label, the module or screen name above a short notice.
 */
#include "core/navigation/module_pending_screen.h"

#include <QLabel>
#include <QVBoxLayout>

ModulePendingScreen::ModulePendingScreen(const QString &screenClass, const QString &moduleName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(screenClass);
    // Navigator::routeName reads this property, so the placeholder reports the route it stands in
    // for.
    setProperty("screenClass", screenClass);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel((moduleName.isEmpty() ? screenClass : moduleName)
                                 + QStringLiteral("\nThis module is not available in this build yet."),
                             this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
