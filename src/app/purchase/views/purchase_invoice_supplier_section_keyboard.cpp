// The supplier section from the keyboard: its cells in the order shown, the
// rows Up and Down move between, and the way on into the item grid.
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "widgets/buttons/common_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Turns key presses into focus moves among the supplier section's cells. watchKeys puts the
// section's event filter on a control, and handleKey decides which keys count and passes them to
// moveSupplierNext, moveSupplierPrev or moveSupplierVertical. Each move rebuilds the list of
// focusable cells and looks up the focused one in it, so no position is stored between keys. Where
// the way forwards or down ends, leaveToGrid calls the m_focusGrid callback, if one is set.
void PurchaseInvoiceSupplierSection::watchKeys(QWidget *control)
{
    control->installEventFilter(this);
}

// Takes the columns in the order PurchaseSupplierCells::shownColumns gives and pairs each with its
// widget from the form controller. Next and Prev walk that order. Without an invoice or a bundle
// the list is empty, and the moves then do nothing.
QList<PurchaseInvoiceSupplierSection::CellRef> PurchaseInvoiceSupplierSection::buildVisibleCellRefs() const
{
    QList<CellRef> cells;
    PurchaseInvoiceProvider *state = invoice();
    if (!state || !m_bundle)
        return cells;
    PurchaseSupplierSectionShown shown;
    shown.supplierChosen = !state->selectedSupplier().supplierID.isEmpty();
    shown.formatSelected = state->formatSelected();
    // A local or a global format alone is enough.
    shown.hasAnyFormat = !state->excelLocalFormat().isEmpty() || !state->excelGlobalFormat().isEmpty();
    PurchaseInvoiceFormController *form = m_bundle->form();
    for (PurchaseSupplierCol col : PurchaseSupplierCells::shownColumns(shown)) {
        QWidget *node = nullptr;
        switch (col) {
        case PurchaseSupplierCol::supplierName:
            node = form->supplierTextFocus.widget();
            break;
        case PurchaseSupplierCol::aux:
            node = form->auxCheckBox.widget();
            break;
        case PurchaseSupplierCol::invoiceNo:
            node = form->invoiceNoFocus.widget();
            break;
        case PurchaseSupplierCol::invoiceDate:
            node = form->invoiceDateFocus.widget();
            break;
        case PurchaseSupplierCol::purchaseMode:
            node = form->paymentModeFocus.widget();
            break;
        case PurchaseSupplierCol::ownFormat:
            node = form->ownFormatFocus.widget();
            break;
        case PurchaseSupplierCol::view:
            node = form->viewFocus.widget();
            break;
        case PurchaseSupplierCol::uploadFile:
            node = form->uploadFileFocus.widget();
            break;
        case PurchaseSupplierCol::processFile:
            node = form->processFileFocus.widget();
            break;
        }
        // A cell whose widget is missing or cannot take focus now is left out, so the code using
        // the list needs no null check on node.
        if (node && FocusHelper::canTakeFocus(node))
            cells.append({col, node});
    }
    return cells;
}

std::optional<PurchaseInvoiceSupplierSection::CellRef>
PurchaseInvoiceSupplierSection::currentCellRef(const QList<CellRef> &cells) const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return std::nullopt;
    // Focus may sit on a child, such as a line edit inside a composite control, so a cell also
    // matches when it is an ancestor of the focus widget.
    for (const CellRef &cell : cells)
        if (cell.node == focus || cell.node->isAncestorOf(focus))
            return cell;
    return std::nullopt;
}

// With later false the callback runs at once and from is not used. With later true the focus is
// dropped first and the callback waits for the event loop, so it runs after the current key event
// has been dealt with.
void PurchaseInvoiceSupplierSection::leaveToGrid(QWidget *from, bool later)
{
    if (!later) {
        if (m_focusGrid)
            m_focusGrid();
        return;
    }
    if (from)
        from->clearFocus();
    QPointer<PurchaseInvoiceSupplierSection> self(this);
    // m_focusGrid is read when the timer fires, not when it is set, so a callback replaced or
    // cleared in between is respected.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_focusGrid)
            self->m_focusGrid();
    });
}

// Goes to the nearest later cell that can take focus, or into the grid when there is none. With no
// cell focused it starts at the first.
void PurchaseInvoiceSupplierSection::moveSupplierNext()
{
    const QList<CellRef> cells = buildVisibleCellRefs();
    if (cells.isEmpty())
        return;
    const std::optional<CellRef> current = currentCellRef(cells);
    if (!current) {
        FocusHelper::requestFocusSafely(cells.first().node);
        return;
    }
    // These two cells end the forward path: from uploadFile the move goes to the grid even when
    // processFile is shown too.
    if (current->col == PurchaseSupplierCol::uploadFile || current->col == PurchaseSupplierCol::processFile) {
        leaveToGrid(current->node, true);
        return;
    }
    // The flag is set below the test, so the current cell is never its own target. With
    // supplierName, invoiceNo and invoiceDate listed and focus on invoiceNo, the first two turns
    // move nothing and the third goes to invoiceDate.
    bool after = false;
    for (const CellRef &cell : cells) {
        if (after && FocusHelper::canTakeFocus(cell.node)) {
            FocusHelper::moveFocusToNode(current->node, cell.node);
            return;
        }
        after = after || cell.col == current->col;
    }
    leaveToGrid(current->node, false);
}

void PurchaseInvoiceSupplierSection::moveSupplierPrev()
{
    const QList<CellRef> cells = buildVisibleCellRefs();
    if (cells.isEmpty())
        return;
    const std::optional<CellRef> current = currentCellRef(cells);
    if (!current) {
        FocusHelper::requestFocusSafely(cells.first().node);
        return;
    }
    // The current cell came from this same list, so the search finds an index. At 0 the backward
    // loop makes no turn and focus stays where it is.
    qsizetype at = -1;
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (cells.at(i).col == current->col)
            at = i;
    // Never backwards out of the section.
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (FocusHelper::canTakeFocus(cells.at(i).node)) {
            FocusHelper::moveFocusToNode(current->node, cells.at(i).node);
            return;
        }
    }
}

// Moves by row, not by cell. Unlike Next and Prev it does nothing when no cell has focus, instead
// of going to the first.
void PurchaseInvoiceSupplierSection::moveSupplierVertical(bool down)
{
    const QList<CellRef> cells = buildVisibleCellRefs();
    const std::optional<CellRef> current = cells.isEmpty() ? std::nullopt : currentCellRef(cells);
    if (!current)
        return;
    const PurchaseSupplierRow row = PurchaseSupplierCells::rowOf(current->col);
    // A cell that belongs to no row treats Down as Next and Up as Prev.
    if (row == PurchaseSupplierRow::none) {
        down ? moveSupplierNext() : moveSupplierPrev();
        return;
    }
    if (down && (row == PurchaseSupplierRow::file || row == PurchaseSupplierRow::invoice)) {
        // Down from the invoice row passes over the file row.
        leaveToGrid(current->node, true);
        return;
    }
    const std::optional<PurchaseSupplierCol> aim = PurchaseSupplierCells::verticalTarget(current->col, down);
    if (!aim) {
        moveSupplierPrev(); // Up from the supplier row
        return;
    }
    // The aimed cell, else the first shown of its row, else the first cell.
    const PurchaseSupplierRow aimedRow = PurchaseSupplierCells::rowOf(*aim);
    // Points into the local const list, so it stays valid up to the focus move at the end.
    const CellRef *target = nullptr;
    for (const CellRef &cell : cells)
        if (cell.col == *aim)
            target = &cell;
    // The !target test keeps an exact match from being overwritten and makes the first cell of the
    // row win over later ones.
    for (const CellRef &cell : cells)
        if (!target && PurchaseSupplierCells::rowOf(cell.col) == aimedRow)
            target = &cell;
    if (!target)
        target = &cells.first();
    if (FocusHelper::canTakeFocus(target->node))
        FocusHelper::moveFocusToNode(current->node, target->node);
}

// Only classifies the key and moves nothing. Enter is not counted, although handleKey may move on
// for it; Shift is let through, so Shift+Tab counts.
bool PurchaseInvoiceSupplierSection::isSectionMoveKey(const QKeyEvent *key) const
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The suggestion list moves on while the key is held.
        return !m_search->isListShown();
    default:
        return false;
    }
}

// True means the key is used up, even if the move found nowhere to go, as with Left on the first
// cell. A collapsed section takes no keys.
bool PurchaseInvoiceSupplierSection::handleKey(QWidget *watched, const QKeyEvent *key)
{
    // The position comes from the application's focus widget, so it makes no difference which
    // control reported the key.
    Q_UNUSED(watched)
    if (!m_bundle || !supplierState() || !supplierState()->isSupplierSectionExpanded())
        return false;
    // The screen's shortcuts go with Control; the frame's navigation with Alt.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QList<CellRef> cells = buildVisibleCellRefs();
    const std::optional<CellRef> current = currentCellRef(cells);
    PurchaseInvoiceFormController *form = m_bundle->form();
    // The second test covers a supplier field that has focus but is not in the list of cells.
    const bool supplierActive =
        (current && current->col == PurchaseSupplierCol::supplierName) || form->supplierTextFocus.hasFocus();
    switch (key->key()) {
    // Going back may arrive as Key_Tab with Shift or as Key_Backtab, so both are handled.
    case Qt::Key_Tab:
        if (key->modifiers() & Qt::ShiftModifier)
            moveSupplierPrev();
        else
            moveSupplierNext();
        return true;
    case Qt::Key_Backtab:
        moveSupplierPrev();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (supplierActive || (key->modifiers() & Qt::ShiftModifier))
            return false;
        // The controls that act on Enter themselves.
        QWidget *focus = QApplication::focusWidget();
        // Compared by identity, not by ancestry as in currentCellRef. The purchaseMode cell is not
        // in this list, so Enter there goes on to the next cell.
        for (const FocusHandle *own : {&form->auxCheckBox, &form->ownFormatFocus, &form->viewFocus,
                                       &form->uploadFileFocus, &form->processFileFocus})
            if (focus && own->widget() == focus)
                return false;
        if (focus && focus == static_cast<QWidget *>(processButton()))
            return false;
        moveSupplierNext();
        return true;
    }
    case Qt::Key_Right:
        moveSupplierNext();
        return true;
    case Qt::Key_Left:
        moveSupplierPrev();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The suggestion list's own.
        if (supplierActive && m_search->isListShown())
            return false;
        moveSupplierVertical(key->key() == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}
