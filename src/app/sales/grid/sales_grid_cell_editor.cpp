/*
 * Provides the line edit of the grid cells, which shows a row's text, marks failed input and
 * selects its text on focus. The filter given at construction decides the accepted input and also
 * whether the cell counts as numeric. A cell has at most one focus handle at a time, and bindTo
 * swaps it.
 */
#include "sales/grid/sales_grid_cell_editor.h"

#include "widgets/focus_handle.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

SalesGridCellEditor::SalesGridCellEditor(std::optional<GridCellFilter::Kind> filter, QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    if (filter) {
        m_filter = new GridCellFilter(*filter, this);
        setValidator(m_filter);
        setInputMethodHints(*filter == GridCellFilter::Kind::Digits ? Qt::ImhDigitsOnly
                                                                      : Qt::ImhFormattedNumbersOnly);
    }
}

void SalesGridCellEditor::bindTo(FocusHandle *handle)
{
    if (m_handle == handle) {
        // The same handle may since have been bound to another widget; this takes it back.
        if (handle && handle->widget() != this)
            handle->bind(this);
        return;
    }
    if (m_handle)
        m_handle->unbind(this);
    m_handle = handle;
    if (m_handle)
        m_handle->bind(this);
}

// An equal text returns early because setText would move the cursor and drop the selection.
// Signals are blocked so that textChanged stays silent, and the previous blocking state is
// restored afterwards.
void SalesGridCellEditor::setModelText(const QString &text)
{
    if (this->text() == text)
        return;
    const bool blocked = blockSignals(true);
    setText(text);
    blockSignals(blocked);
}

void SalesGridCellEditor::setReadOnlyCell(bool readOnly)
{
    setEnabled(!readOnly);
}

void SalesGridCellEditor::setInvalid(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    setProperty("invalid", invalid);
    update();
}

void SalesGridCellEditor::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!m_invalid)
        return;
    // The red outline of a failed check, drawn over the frameless cell.
    QPainter painter(this);
    painter.setPen(QColor(0xD3, 0x2F, 0x2F));
    // A one-pixel outline extends one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SalesGridCellEditor::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!selectsAllOnFocus() || text().isEmpty())
        return;
    if (event->reason() != Qt::MouseFocusReason) {
        // At once, so a key typed right after the move replaces the text.
        selectAll();
        return;
    }
    // After the frame: the mouse press would otherwise place the cursor over it.
    QPointer<SalesGridCellEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        // The focus may have moved on before the timer fires.
        if (self && self->hasFocus())
            self->selectAll();
    });
}
