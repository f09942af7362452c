#pragma once

#include <QCoroTask>
#include <QDialog>
#include <optional>

// Opens a dialog without a nested event loop and waits for it to close.
// Returns the dialog's result, or nothing when it was destroyed before finishing.
// The caller keeps ownership; the dialog must not be WA_DeleteOnClose.
QCoro::Task<std::optional<int>> awaitDialog(QDialog *dialog);
