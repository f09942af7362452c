#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

// The administration screen's dialogs.
class ActiveModal {
public:
    // Renames the terminal of row index of AdminData::posList: the registration screen in
    // edit mode, in a dialog over the caller's window. Ends when the dialog closes.
    static QCoro::Task<void> showEditSystemDialog(QPointer<QWidget> context, int index);
};
