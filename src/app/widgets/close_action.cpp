/*
 * Picks one target for a close request and acts on it: a dialog is rejected if one is found,
 * otherwise a page is popped from the navigator nearest above the context, or from the global one.
 */
#include "widgets/close_action.h"

#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"

#include <QApplication>
#include <QDialog>

namespace {
Navigator *navigatorOf(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    }
    return GlobalKeyService::navigator();
}

QDialog *dialogOf(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget()) {
        // A hidden dialog ends the walk with null, so the request then falls through to the
        // navigator.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            return dialog->isVisible() ? dialog : nullptr;
    }
    return nullptr;
}
} // namespace

void closeTopmostRoute(QWidget *context)
{
    // The topmost route is the modal dialog above everything, else the
    // (modeless) dialog the context sits in.
    QDialog *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog)
        dialog = dialogOf(context);
    if (dialog) {
        dialog->reject();
        return;
    }
    Navigator *nav = navigatorOf(context);
    if (nav && nav->depth() > 1)
        nav->pop();
}
