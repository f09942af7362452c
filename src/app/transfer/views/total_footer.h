#pragma once

#include <QWidget>

class QLabel;
class TransferInventoryProvider;

// "Total: Rs. …" and the Submit button, right-aligned on a light grey band.
class TotalFooter : public QWidget {
    Q_OBJECT
public:
    explicit TotalFooter(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    void refresh();

    QLabel *totalLabel() const { return m_total; }
    QWidget *submitButton() const { return m_submit; }

private:
    TransferInventoryProvider &m_provider;
    QLabel *m_total = nullptr;
    QWidget *m_submit = nullptr;
};
