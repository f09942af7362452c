#pragma once

#include <QLabel>

// A red error mark whose tooltip is the duplicate-invoice warning; nothing
// (no size) while the invoice number is not a duplicate.
class DuplicateInvoiceWarningIcon : public QLabel {
    Q_OBJECT
public:
    static constexpr int kSize = 18;

    explicit DuplicateInvoiceWarningIcon(QWidget *parent = nullptr);
    void setWarning(bool isDuplicate, const QString &text);
};
