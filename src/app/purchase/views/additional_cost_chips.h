#pragma once

#include "purchase/models/additional_cost.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class PurchaseInvoiceProvider;
class QHBoxLayout;
class QLabel;
class QToolButton;

// The chip of one extra cost: "Add: " + name + " Rs. " + amount, with a close
// icon unless the invoice is in view mode. The chip takes the keys: Delete
// or Backspace removes the cost (where the icon shows), Left and Right move
// to the chip beside it.
class AdditionalCostChip : public QFrame {
    Q_OBJECT
public:
    // The cost at `index` of the invoice's list, as it is now.
    AdditionalCostChip(PurchaseInvoiceProvider *invoice, int index, QWidget *parent = nullptr);

    static QString chipText(const AdditionalCost &cost);
    QLabel *textLabel() const { return m_text; }
    QToolButton *closeButton() const { return m_close; }
    // Removes the chip's own cost: the one at its place while that is still
    // the cost it was made for; otherwise nothing changes.
    void removeCost();

Q_SIGNALS:
    void moveRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyLook();

    QPointer<PurchaseInvoiceProvider> m_invoice;
    int m_index;
    AdditionalCost m_cost;
    QLabel *m_text = nullptr;
    QToolButton *m_close = nullptr;
};

// The chip of one cost for the totals bar; a cost whose trimmed name or
// amount is empty gets an empty widget of no size.
QWidget *showAdditionalCostWidget(int index, PurchaseInvoiceProvider *invoice, QWidget *parent = nullptr);

// The row of chips of the invoice's extra costs, redrawn when the costs or
// the view mode change; after a removal the keys stay on the chips.
class AdditionalCostChips : public QWidget {
    Q_OBJECT
public:
    explicit AdditionalCostChips(PurchaseInvoiceProvider *invoice, QWidget *parent = nullptr);

    QList<AdditionalCostChip *> chips() const;
    void buildView();

private:
    void focusChip(int place);

    QPointer<PurchaseInvoiceProvider> m_invoice;
    QHBoxLayout *m_row = nullptr;
    QList<QPointer<AdditionalCostChip>> m_chips;
    QList<AdditionalCost> m_shown;
    bool m_shownViewMode = false;
    bool m_built = false;
};
