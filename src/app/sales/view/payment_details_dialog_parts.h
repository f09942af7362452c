#pragma once

// Pieces of the payment dialog that its two source files share.

#include <QAbstractButton>
#include <QCoroTask>
#include <QValidator>
#include <memory>

class SalesTabModel;

// The tick box of a payment row: teal with a white tick when ticked.
class PaymentTickBox : public QAbstractButton {
public:
    // A box that only shows state ignores clicks.
    PaymentTickBox(int side, bool clickable, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    int m_side;
    bool m_clickable;
};

// Digits only, and once the tab's voucher is verified no more than its value.
class VerifiedVoucherValidator : public QValidator {
public:
    VerifiedVoucherValidator(std::shared_ptr<SalesTabModel> tab, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    std::weak_ptr<SalesTabModel> m_tab;
};

// A step of the dialog nobody waits for; its failure is logged.
void runDetached(QCoro::Task<void> task);
