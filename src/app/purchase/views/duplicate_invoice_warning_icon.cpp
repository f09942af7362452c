/*
 * Shows a red error mark of fixed size that starts hidden; setWarning switches the mark and its
 * tooltip together, clearing the text when it hides.
 */
#include "purchase/views/duplicate_invoice_warning_icon.h"

#include "widgets/app_icons.h"

DuplicateInvoiceWarningIcon::DuplicateInvoiceWarningIcon(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("duplicateInvoiceWarning"));
    setFixedSize(kSize, kSize);
    setPixmap(AppIcons::pixmap(AppIcons::Kind::ErrorMark, kSize, Qt::red, devicePixelRatioF()));
    hide();
}

void DuplicateInvoiceWarningIcon::setWarning(bool isDuplicate, const QString &text)
{
    setToolTip(isDuplicate ? text : QString());
    setVisible(isDuplicate);
}
