#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QStringList>

class RaisedButton;

// The two dialogs of a supplier invoice file that could not be imported: the row
// checks it failed, and a workbook that is damaged. Each has one "OK" that closes it.
class PurchaseImportMessageDialog : public OverlayDialog {
    Q_OBJECT
public:
    PurchaseImportMessageDialog(QWidget *context, const QString &title, const QString &lead,
                                const QString &hint, const QStringList &bullets, const QString &more);
    RaisedButton *okButton() const { return m_ok; }

private:
    RaisedButton *m_ok = nullptr;
};

namespace PurchaseFileDialogs {
// "Excel Validation Errors": the count, the hint, the first ten messages and the
// line for the rest. Opened without waiting; it deletes itself once closed.
PurchaseImportMessageDialog *showValidationErrors(QWidget *context, const QStringList &errors);
// "Excel File Error" with the advice to save the workbook anew.
PurchaseImportMessageDialog *showDamagedFile(QWidget *context);
} // namespace PurchaseFileDialogs
