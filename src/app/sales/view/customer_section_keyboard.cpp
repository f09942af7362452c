// The bill-to section from the keyboard: its field order, its two rows for
// Up and Down, and Down from the bottom row into the first bill row.
#include "sales/view/customer_section.h"

#include "core/utils/fire_and_forget.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// An unbound handle gives null, so the row builders can leave out a control that is not there at
// the moment.
QWidget *widgetOf(const FocusHandle &handle)
{
    return handle.isBound() ? handle.widget() : nullptr;
}

bool canFocus(QWidget *node)
{
    return node && FocusHelper::canTakeFocus(node);
}

} // namespace

QWidget *CustomerSection::focusedNode() const
{
    return QApplication::focusWidget();
}

// Read afresh from the tab's focus handles at every call, so the row holds zero to two widgets.
// Without a bound customer box the GSTIN control moves to index 0, which shifts the columns
// moveCustomerVertical works with.
QList<QWidget *> CustomerSection::topRowNodes() const
{
    QList<QWidget *> row;
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    if (QWidget *customer = widgetOf(focus->customerSearchFocus))
        row << customer;
    // The GSTIN input and the button that adds one share this place in the row.
    if (QWidget *gstin = widgetOf(m_tab->showGstinField ? focus->gstinFieldFocus : focus->addGstinButtonFocus))
        row << gstin;
    return row;
}

// Doctor, name in invoice, invoice date, less those that are unbound. The doctor name input is
// left out, so a move along the order from it starts again at the first field.
QList<QWidget *> CustomerSection::bottomRowNodes() const
{
    QList<QWidget *> row;
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    if (QWidget *doctor = widgetOf(focus->doctorFieldFocus))
        row << doctor;
    for (const FocusHandle *handle : {&focus->nameInInvoiceFocus, &focus->invoiceDateFocus})
        if (QWidget *node = widgetOf(*handle))
            row << node;
    return row;
}

// The top row comes before the bottom row. Controls that cannot take the focus are dropped here,
// while the two row lists keep them.
QList<QWidget *> CustomerSection::customerFocusNodes() const
{
    QList<QWidget *> order;
    for (QWidget *node : topRowNodes() + bottomRowNodes())
        if (canFocus(node))
            order << node;
    return order;
}

// The step is 1 or -1. With five fields and the focus on the last, index 4, a step of 1 starts at
// 5, so the loop ends at once and the focus stays put.
void CustomerSection::moveAlongOrder(int step)
{
    const QList<QWidget *> order = customerFocusNodes();
    if (order.isEmpty())
        return;
    QWidget *current = focusedNode();
    const qsizetype at = current ? order.indexOf(current) : -1;
    // The focus is nowhere or outside the order: both directions begin at the first field.
    if (at < 0) {
        FocusHelper::requestFocusSafely(order.first());
        return;
    }
    // No wrap-around at either end.
    for (qsizetype i = at + step; i >= 0 && i < order.size(); i += step) {
        if (canFocus(order.at(i))) {
            FocusHelper::moveFocusToNode(current, order.at(i));
            return;
        }
    }
}

void CustomerSection::moveCustomerNext()
{
    moveAlongOrder(1);
}

void CustomerSection::moveCustomerPrev()
{
    moveAlongOrder(-1);
}

void CustomerSection::moveCustomerVertical(bool down)
{
    QWidget *current = focusedNode();
    if (!current)
        return;
    const QList<QWidget *> top = topRowNodes();
    const QList<QWidget *> bottom = bottomRowNodes();
    if (const qsizetype i = top.indexOf(current); i >= 0) {
        if (!down || bottom.isEmpty())
            return;
        // Down keeps the column where it can. With one widget in the bottom row, index 1 falls
        // back to 0; a target that cannot take the focus gives way to the row's first.
        QWidget *below = bottom.value(i < bottom.size() ? i : 0);
        if (canFocus(below))
            FocusHelper::moveFocusToNode(current, below);
        else if (canFocus(bottom.first()))
            FocusHelper::moveFocusToNode(current, bottom.first());
        return;
    }
    if (const qsizetype j = bottom.indexOf(current); j >= 0) {
        if (down) {
            focusFirstBillRow(current);
            return;
        }
        if (top.isEmpty())
            return;
        // Up clamps to the last widget above instead: from index 2 with two widgets in the top
        // row, min(2, 1) gives 1.
        QWidget *above = top.at(qMin(j, top.size() - 1));
        if (canFocus(above))
            FocusHelper::moveFocusToNode(current, above);
        else if (canFocus(top.first()))
            FocusHelper::moveFocusToNode(current, top.first());
    }
    // Neither row (the doctor name input): nothing.
}

// With no bill rows the focus stays where it is, though handleKey still uses up the key.
void CustomerSection::focusFirstBillRow(QWidget *from)
{
    if (m_tab->itemsList.isEmpty())
        return;
    const SalesGridData &first = *m_tab->itemsList.first();
    // A bill shown read-only has no item to type: its pack quantity takes the focus.
    const FocusHandle &target = (m_tab->isViewMode || m_tab->isPastSales) ? first.quantityBulkFocus
                                                                           : first.itemSearchTextFocus;
    FocusHelper::moveFocusToNode(from, widgetOf(target));
}

// True means the key is used up and eventFilter keeps it from the control; false leaves it to the
// control itself.
bool CustomerSection::handleKey(QWidget *watched, const QKeyEvent *key)
{
    // The screen's shortcuts go with Ctrl or Alt, as in the bill grid.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // While a type-ahead list is shown its arrows and Enter are its own.
    const bool inBillTo = watched == m_billTo->field();
    const bool inDoctor = watched == m_doctorField->input();
    const bool listShown = (inBillTo && m_billTo->isListShown())
        || (inDoctor && m_doctorField->searchBox()->isListShown());
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The boxes pick their highlighted entry, the button is pressed.
        if (inBillTo || inDoctor || watched == m_addGstin)
            return false;
        moveCustomerNext();
        return true;
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Key_Tab with Shift or as Key_Backtab; both go back.
        if (key->modifiers() & Qt::ShiftModifier) {
            moveCustomerPrev();
            return true;
        }
        moveCustomerNext();
        return true;
    case Qt::Key_Backtab:
        moveCustomerPrev();
        return true;
    case Qt::Key_Right:
        moveCustomerNext();
        return true;
    case Qt::Key_Left:
        moveCustomerPrev();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Just Up and Down wait for the list: Tab, Left and Right leave the field even while it is
        // open.
        if (listShown)
            return false;
        moveCustomerVertical(key->key() == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}

bool CustomerSection::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key-down only: repeats pass on.
        if (!key->isAutoRepeat() && m_tab->isCustomerSectionExpanded && handleKey(widget, key))
            return true;
    } else if (widget == m_invoiceDate && event->type() == QEvent::MouseButtonPress) {
        // The picker runs on its own and the press is not used up, so the input still gets its
        // click.
        fireAndForget(pickInvoiceDate(), QStringLiteral("invoice date picker"));
    } else if (widget && widget->objectName() == QStringLiteral("customerHeaderPill")
               && event->type() == QEvent::MouseButtonPress) {
        expand();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
