#pragma once

#include "widgets/table/grid_cell_filter.h"

#include <QLineEdit>
#include <optional>

class FocusHandle;

// A text cell of a bill grid. It edits a text of its row: the grid writes
// the row's text in with setModelText (which never counts as the clerk's
// edit) and reads the clerk's edits from textEdited. A numeric cell filters
// its input; it, and any cell told so (MRP, expiry), selects its whole text
// when it gains the focus, so typing replaces it rather than adding to it.
// A read-only cell is disabled and takes no focus.
class SalesGridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit SalesGridCellEditor(std::optional<GridCellFilter::Kind> filter = std::nullopt, QWidget *parent = nullptr);

    // Binds the cell to a row's focus handle (and drops the handle it had).
    void bindTo(FocusHandle *handle);
    FocusHandle *boundHandle() const { return m_handle; }

    // Shows the row's text; the cursor and selection stay when nothing changed.
    void setModelText(const QString &text);
    void setReadOnlyCell(bool readOnly);
    // A failed check marks the cell; the typed text stays.
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }
    bool isNumeric() const { return m_filter != nullptr; }
    void setSelectsAllOnFocus(bool selects) { m_selectsAll = selects; }
    bool selectsAllOnFocus() const { return m_selectsAll || isNumeric(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    GridCellFilter *m_filter = nullptr;
    FocusHandle *m_handle = nullptr;
    bool m_invalid = false;
    bool m_selectsAll = false;
};
