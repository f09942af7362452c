/*
 * Wraps a search box so that the row's focus handle, its model text and the grid's key handling
 * reach the box's inner line edit; attachSearch() has to run first, since the other methods work
 * on that box.
 */
#include "sales/grid/sales_search_cell.h"

#include "widgets/focus_handle.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

void SalesSearchCell::attachSearch(CommonSearchBase *search)
{
    m_searchBox = search;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search);
    setFocusProxy(search->field());
    search->field()->setFrame(false);
    // textEdited is sent for typing but not for setText(), so setModelText() does not come back as
    // an edit.
    connect(search->field(), &QLineEdit::textEdited, this, &SalesSearchCell::textEdited);
}

QLineEdit *SalesSearchCell::field() const
{
    return m_searchBox->field();
}

void SalesSearchCell::bindTo(FocusHandle *handle)
{
    // A cell that changes rows leaves its old handle first, so that two handles do not share one
    // field.
    if (m_handle && m_handle != handle)
        m_handle->unbind(field());
    m_handle = handle;
    if (m_handle)
        m_handle->bind(field());
}

void SalesSearchCell::setModelText(const QString &text)
{
    if (field()->text() != text)
        field()->setText(text);
}

void SalesSearchCell::setReadOnlyCell(bool readOnly)
{
    field()->setEnabled(!readOnly);
}

void SalesSearchCell::suggestionsArrived()
{
    m_searchBox->reloadOptions();
}

bool SalesSearchCell::isListShown() const
{
    return m_searchBox->isListShown();
}

bool SalesSearchCell::claimsKey(const QKeyEvent *event) const
{
    if (!isListShown())
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Shift or Ctrl held, these keys go to the grid even while the list is open.
        return !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    default:
        return false;
    }
}
