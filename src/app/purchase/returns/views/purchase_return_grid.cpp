/*
 * Shows the items of a purchase return as lines of open cell editors and writes what is typed
 * straight into the controller's rows. The controller's change signal runs onChanged, which has
 * the table model catch up and then opens or closes editors to match. syncEditors keeps editors
 * for the rows in view and for the row with the focus; m_openRows holds their numbers and has to
 * follow each opening, closing and removal. The event filter takes Tab and Backtab from the
 * editors and walks the cells in its own order. Item text waits on a timer before it is searched.
 */
#include "purchase/returns/views/purchase_return_grid.h"

#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/views/purchase_invoice_items_table.h"
#include "widgets/app_icons.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"
#include "widgets/table/grid_cell_filter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

using M = PurchaseReturnGridModel;

const QString kModuleTag = QStringLiteral("PURCHASE   | ");
constexpr int kHeadingHeight = 48;
// The grid takes 98 % of the screen's content width; the columns' shares are of that width.
constexpr double kGridShare = 0.98;

void log(const QString &text)
{
    Logger::writeLog(kModuleTag + text);
}

// Stands for "no create-new option": no search reply has a name like it.
PurchaseReturnSuggestion noCreateNew()
{
    return PurchaseReturnSuggestion{QStringLiteral("\x01no create-new"), {}, {}, {}, {}, {}};
}

// The focus policy doubles as the mark of a locked cell: focusCell refuses a widget with NoFocus,
// so an editor that skips this call would still be reached by Tab.
void setTakesKeys(QWidget *widget, bool takes)
{
    widget->setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
}

// The rows band. Keys the cells leave (arrows, Enter) go on to the screen: the
// table moves no current cell of its own.
class RowsView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

} // namespace

// ---- the editors ----

PurchaseReturnGridDelegate::PurchaseReturnGridDelegate(PurchaseReturnGrid *grid, PurchaseReturnGridModel *model)
    : QStyledItemDelegate(grid), m_grid(grid), m_model(model)
{
}

QWidget *PurchaseReturnGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &index) const
{
    // S.No. and Amount get no editor, so null comes back for them and nothing is recorded.
    QWidget *editor = m_grid->createEditor(parent, M::Column(index.column()));
    if (!editor)
        return nullptr;
    // A persistent index moves with its row when lines above are removed, so an editor's signal
    // still finds the right row later. The map is mutable because Qt declares createEditor const.
    m_editors.insert(editor, QPersistentModelIndex(index));
    // The entry goes when the widget does; otherwise a later widget at the same address could be
    // taken for the old cell. The pointer serves only as a key here and is not dereferenced.
    connect(editor, &QObject::destroyed, this, [this, editor] { m_editors.remove(editor); });
    return editor;
}

void PurchaseReturnGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_grid->refreshEditor(editor, index.row(), M::Column(index.column()));
}

void PurchaseReturnGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                      const QModelIndex &) const
{
    // Leaves a margin around the editor: a cell of 60 by 40 gives an editor of 56 by 32.
    editor->setGeometry(option.rect.adjusted(2, 4, -2, -4));
}

QWidget *PurchaseReturnGridDelegate::editorAt(int row, M::Column column) const
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        if (it.value().row() == row && it.value().column() == column)
            return const_cast<QWidget *>(it.key());
    return nullptr;
}

// ---- the grid ----

PurchaseReturnGrid::PurchaseReturnGrid(PurchaseReturnController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("purchaseReturnGrid"));
    m_model = new PurchaseReturnGridModel(controller, this);
    m_delegate = new PurchaseReturnGridDelegate(this, m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_heading = new QWidget(this);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setFixedHeight(kHeadingHeight);
    // The heading cells are kept in column order, because layoutColumns places them by index. The
    // loop stops before Delete, whose place in the list is taken by the save or edit button
    // appended after it.
    for (int c = 0; c < M::Delete; ++c) {
        const auto column = M::Column(c);
        auto *title = new QLabel(M::spec(column).title);
        title->setObjectName(QStringLiteral("title_") + M::spec(column).key);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        QWidget *cell = title;
        // Qty alone needs a wrapper widget, so that the title and its info icon are centred as
        // one; the wrapper then stands in the list in place of the title.
        if (column == M::Qty) {
            cell = new QWidget;
            auto *row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            row->addStretch();
            row->addWidget(title);
            m_qtyInfo = new QLabel;
            m_qtyInfo->setObjectName(QStringLiteral("qtyInfo"));
            m_qtyInfo->setPixmap(AppIcons::pixmap(AppIcons::Kind::Info, 12, QColor(AppColors::grey)));
            m_qtyInfo->setToolTip(QStringLiteral("Strip, bottle,pack etc."));
            row->addWidget(m_qtyInfo);
            row->addStretch();
        }
        cell->setParent(m_heading);
        m_headingCells.append(cell);
    }
    m_saveEdit = new QToolButton(m_heading);
    m_saveEdit->setObjectName(QStringLiteral("saveEdit"));
    m_saveEdit->setAutoRaise(true);
    m_saveEdit->setFocusPolicy(Qt::NoFocus);
    m_headingCells.append(m_saveEdit);
    connect(m_saveEdit, &QToolButton::clicked, this, &PurchaseReturnGrid::saveOrEditPressed);
    layout->addWidget(m_heading);

    m_view = new RowsView(this);
    m_view->setObjectName(QStringLiteral("rows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Editors are opened by openRow alone. With edit triggers on, the view would also open and
    // close editors by itself, and m_openRows would no longer tell which rows have them.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_view, 1);

    // The entry stop: Tab from the screen's header lands here and goes on to the first cell
    // (in view mode, with no cell to take the keys, on past the grid).
    m_entry = new QWidget(this);
    m_entry->setObjectName(QStringLiteral("gridEntry"));
    m_entry->setFocusPolicy(Qt::TabFocus);
    m_entry->setGeometry(0, 0, 1, 1);
    m_entry->installEventFilter(this);

    m_addRow = new QPushButton(QStringLiteral("Add row"), this);
    m_addRow->setObjectName(QStringLiteral("addRow"));
    m_addRow->setFocusPolicy(Qt::StrongFocus);
    // The mask drops the alpha byte and the padding keeps six hex digits, as a style sheet colour
    // needs: 0xFF0000FF becomes 0x0000FF and is written as 0000ff.
    m_addRow->setStyleSheet(QStringLiteral("QPushButton { background: #%1; color: #%2; border: 1px solid #%3;"
                                           " padding: 6px 16px; } QPushButton:focus { border: 2px solid #%4; }")
                                .arg(AppColors::addRowGrey & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(AppColors::darkGreen & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(AppColors::grey & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(AppColors::focus & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_addRow->installEventFilter(this);
    connect(m_addRow, &QPushButton::clicked, this, &PurchaseReturnGrid::addRowPressed);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addRow);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_entry->raise();

    // Each start() begins the wait anew, so a run of quick keystrokes ends in one search,
    // kSearchDelayMs after the last of them.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &PurchaseReturnGrid::runSearch);

    // Scrolling brings in rows that have no editors yet, so each move of the bar opens those and
    // closes the ones that left.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PurchaseReturnGrid::syncEditors);
    // Renumbers the open rows after a removal, as their editors move up with them. With rows 0 to
    // 5 open and row 2 removed, 0 and 1 stay, 2 is dropped, and 3, 4 and 5 become 2, 3 and 4.
    // Without this, openRow would skip rows that have no editors.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        QSet<int> moved;
        for (const int r : std::as_const(m_openRows))
            if (r < first)
                moved.insert(r);
            else if (r > last)
                moved.insert(r - (last - first + 1));
        m_openRows = moved;
    });
    connect(&m_controller, &ChangeNotifier::changed, this, &PurchaseReturnGrid::onChanged);
    connect(&m_controller, &PurchaseReturnController::itemFocusRequested, this, [this](int row) {
        // The row was added by the change just told; its cell takes the keys on the next turn.
        if (m_model->isCellEditable(row, M::SkuName))
            FocusHelper::requestFocusSafely(itemFocus(row));
    });
    // The first call finds m_shownViewMode empty, which counts as a change of mode, so the rows
    // already in the controller get their editors here.
    onChanged();
}

// Builds the widget for one cell and connects its edits. The row is not passed in, since rows
// move: each handler looks it up from the widget when it fires. The guarded self pointer covers
// callbacks that outlive the grid.
QWidget *PurchaseReturnGrid::createEditor(QWidget *parent, Column column)
{
    const QPointer<PurchaseReturnGrid> self(this);
    if (column == M::SkuName) {
        // The callbacks are handed to the constructor before the search widget exists, so they
        // share this box, which is filled right after. Being a QPointer, it also turns null when
        // the widget is destroyed.
        auto box = std::make_shared<QPointer<CommonSearchBase>>();
        auto *search = new CommonSearch<PurchaseReturnSuggestion>(
            [self](QString text) -> QCoro::Task<QList<PurchaseReturnSuggestion>> {
                QList<PurchaseReturnSuggestion> options;
                if (!self || text.isEmpty())
                    co_return options;
                // The options come from the suggestions already in the controller's model; nothing
                // is awaited here. The search itself is started by itemTextEdited, and onChanged
                // reloads the options.
                for (const PurchaseReturnSuggestion &suggestion : self->m_controller.model().searchSuggestions)
                    if (suggestion.name.contains(text, Qt::CaseInsensitive))
                        options.append(suggestion);
                co_return options;
            },
            [](const PurchaseReturnSuggestion &suggestion) { return suggestion.name; },
            [self, box](const PurchaseReturnSuggestion &suggestion) {
                if (self && *box)
                    self->itemChosen(*box, suggestion);
            },
            noCreateNew(), {}, {}, parent);
        *box = search;
        search->setObjectName(M::spec(column).key);
        // The field inside takes the keys, not the box around it; otherwise Tab would have two
        // stops in one cell. focusTarget makes the same distinction.
        search->setFocusPolicy(Qt::NoFocus);
        search->field()->setObjectName(M::spec(column).key + QStringLiteral("Field"));
        search->field()->setFrame(false);
        connect(search->field(), &QLineEdit::textEdited, this, [self, box](const QString &text) {
            if (self && *box)
                self->itemTextEdited(*box, text);
        });
        search->field()->installEventFilter(this);
        return search;
    }
    if (column == M::Delete) {
        auto *button = new QToolButton(parent);
        button->setObjectName(M::spec(column).key);
        button->setAutoRaise(true);
        button->setIcon(AppIcons::icon(AppIcons::Kind::Delete, QColor(AppColors::grey)));
        button->setToolTip(QStringLiteral("Delete"));
        button->setFocusPolicy(Qt::StrongFocus);
        // The icon shows where the keys are.
        button->setStyleSheet(QStringLiteral("QToolButton:focus { background: #%1; border-radius: 4px; }")
                                  .arg(AppColors::focus & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        connect(button, &QToolButton::clicked, this, [self, button] {
            if (self)
                self->deletePressed(button);
        });
        button->installEventFilter(this);
        return button;
    }
    if (column == M::SNo || column == M::Amount)
        return nullptr;
    // Only the two quantity columns get the decimal filter; cellEdited filters the same two again
    // before the value is stored.
    const bool numbers = column == M::Qty || column == M::Free;
    auto *field = new PurchaseCellEditor(numbers ? std::optional(GridCellFilter::Kind::Decimal) : std::nullopt, parent);
    field->setObjectName(M::spec(column).key);
    connect(field, &QLineEdit::textEdited, this, [self, field, column](const QString &text) {
        if (self)
            self->cellEdited(field, column, text);
    });
    field->installEventFilter(this);
    return field;
}

// Brings one editor in line with its row: text, read-only state and whether it takes the focus.
// The kind of widget decides what applies. The row is checked against the controller's list, which
// may already be shorter than what the table still shows.
void PurchaseReturnGrid::refreshEditor(QWidget *editor, int row, Column column)
{
    auto &rows = m_controller.model().rows;
    if (row < 0 || row >= rows.size())
        return;
    const bool editable = m_model->isCellEditable(row, column);
    if (auto *search = qobject_cast<CommonSearchBase *>(editor)) {
        QLineEdit *field = search->field();
        const QString &text = rows[row].skuNameInput;
        // Setting a text moves the cursor to the end and clears the undo history, so it is done
        // only on a real difference. While the user types, itemTextEdited has already stored the
        // same text and the cursor stays where it is.
        if (field->text() != text) {
            field->setText(text);
            // A long name shows its start until typed into.
            if (!field->hasFocus())
                field->setCursorPosition(0);
        }
        field->setReadOnly(!editable);
        setTakesKeys(field, editable);
        return;
    }
    if (auto *field = qobject_cast<PurchaseCellEditor *>(editor)) {
        if (const QString *text = M::textOf(rows[row], column))
            field->setModelText(*text);
        field->setReadOnly(!editable);
        setTakesKeys(field, editable);
        return;
    }
    if (auto *button = qobject_cast<QToolButton *>(editor))
        setTakesKeys(button, editable);
}

void PurchaseReturnGrid::onChanged()
{
    const PurchaseReturnModel &model = m_controller.model();
    const bool viewMode = model.isViewMode;
    // Must be read before follow(), which makes the two counts equal.
    const bool shapeChanged = m_model->rowCount() != model.rows.size();
    // The delete buttons come and go with view mode: the rows on screen are opened anew.
    const bool modeChanged = m_shownViewMode != viewMode;
    m_shownViewMode = viewMode;
    if (modeChanged)
        for (const int r : QSet<int>(m_openRows))
            closeRow(r);
    m_model->follow();

    const bool editable = m_controller.isGridEditable();
    m_saveEdit->setIcon(AppIcons::icon(editable ? AppIcons::Kind::Save : AppIcons::Kind::Edit,
                                       QColor(AppColors::brown)));
    m_saveEdit->setToolTip(editable ? QStringLiteral("Save") : QStringLiteral("Edit"));
    m_saveEdit->setVisible(!viewMode);
    m_addRow->setVisible(!viewMode);

    // With the same rows in the same mode the editors stay open, so a change made while typing
    // does not take the focus away.
    if (shapeChanged || modeChanged)
        syncEditors();
    // The options follow the suggestions, so a search's reply shows as it arrives.
    if (m_searchBox && m_searchBox->field()->hasFocus())
        m_searchBox->reloadOptions();
}

void PurchaseReturnGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
    syncEditors();
}

// Sets each column and its heading cell to the same rounded width, so the two stay in line. For a
// grid 980 wide the content is 980 / 0.98 = 1000, which gives S.No. 29 and SKU Name 176, with SKU
// Name starting at x = 29.
void PurchaseReturnGrid::layoutColumns()
{
    const double content = width() / kGridShare;
    int x = 0;
    for (int c = 0; c < M::ColumnCount; ++c) {
        const int w = int(std::lround(M::spec(Column(c)).widthShare * content));
        m_view->setColumnWidth(c, w);
        if (c < m_headingCells.size())
            m_headingCells[c]->setGeometry(x, 0, w, kHeadingHeight);
        x += w;
    }
}

// ---- the editors of the rows on screen ----

void PurchaseReturnGrid::syncEditors()
{
    const int rows = m_model->rowCount();
    int first = 0;
    int last = rows - 1;
    // While the view has no height, no row can be told to be visible and the range stays at all
    // rows.
    if (rows > 0 && m_view->viewport()->height() > 0) {
        first = qMax(0, m_view->rowAt(0));
        const int bottom = m_view->rowAt(m_view->viewport()->height() - 1);
        // rowAt gives -1 when the rows end above the bottom of the view; the last row then stands
        // as the end of the range.
        if (bottom >= 0)
            last = bottom;
    }
    const std::optional<std::pair<int, Column>> focused = cellOf(QApplication::focusWidget());
    // The row with the focus keeps its editors even when scrolled out of view, as closing them
    // would destroy the widget being typed into. It is closed by a later call, once the focus is
    // elsewhere.
    for (const int r : QSet<int>(m_openRows))
        if ((r < first || r > last || r >= rows) && !(focused && focused->first == r))
            closeRow(r);
    for (int r = first; r <= last && r < rows; ++r)
        openRow(r);
}

// Opens the editors of one row, at most once: a row already in m_openRows is left alone. In view
// mode the delete button is left out, which is why onChanged closes and reopens the rows when the
// mode changes.
void PurchaseReturnGrid::openRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_openRows.contains(row))
        return;
    m_openRows.insert(row);
    const bool viewMode = m_controller.model().isViewMode;
    for (const Column column : M::editorColumns()) {
        if (column == M::Delete && viewMode)
            continue;
        const QModelIndex index = m_model->index(row, column);
        m_view->openPersistentEditor(index);
        // The view selects a new editor's text; a cell shows its text plainly until typed into.
        if (auto *field = qobject_cast<QLineEdit *>(focusTarget(m_view->indexWidget(index))); field && !field->hasFocus())
            field->deselect();
    }
}

void PurchaseReturnGrid::closeRow(int row)
{
    m_openRows.remove(row);
    for (const Column column : M::editorColumns()) {
        const QModelIndex index = m_model->index(row, column);
        if (m_view->isPersistentEditorOpen(index))
            m_view->closePersistentEditor(index);
    }
}

// Scrolling may already open the row through syncEditors; openRow covers the case where the scroll
// bar did not move and does nothing otherwise. The result is null for a column without an editor
// and for a row that does not exist.
QWidget *PurchaseReturnGrid::cellEditor(int row, Column column)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    m_view->scrollTo(m_model->index(row, column));
    openRow(row);
    return m_view->indexWidget(m_model->index(row, column));
}

std::optional<std::pair<int, PurchaseReturnGrid::Column>> PurchaseReturnGrid::cellOf(const QWidget *widget) const
{
    // The focus widget can be a part inside an editor, such as the search field, while only the
    // editor itself is recorded. The walk therefore goes up through the parents until one is
    // known, and gives up at the view or at the top.
    for (const QWidget *w = widget; w && w != m_view; w = w->parentWidget()) {
        const QModelIndex index = m_delegate->indexOfEditor(w);
        if (index.isValid())
            return std::make_pair(index.row(), Column(index.column()));
    }
    return std::nullopt;
}

QWidget *PurchaseReturnGrid::focusTarget(QWidget *editor) const
{
    if (auto *search = qobject_cast<CommonSearchBase *>(editor))
        return search->field();
    return editor;
}

QWidget *PurchaseReturnGrid::itemFocus(int row)
{
    return focusTarget(cellEditor(row, M::SkuName));
}

bool PurchaseReturnGrid::focusItemCell(int row)
{
    return m_model->isCellEditable(row, M::SkuName) && focusCell(row, M::SkuName, Qt::OtherFocusReason);
}

QWidget *PurchaseReturnGrid::firstTabStop() const
{
    return m_entry;
}

QWidget *PurchaseReturnGrid::lastTabStop() const
{
    return m_addRow;
}

QAbstractButton *PurchaseReturnGrid::addRowButton() const
{
    return m_addRow;
}

QAbstractButton *PurchaseReturnGrid::saveEditButton() const
{
    return m_saveEdit;
}

// ---- the keys ----

bool PurchaseReturnGrid::focusCell(int row, Column column, Qt::FocusReason reason)
{
    // no
    QWidget *target = focusTarget(cellEditor(row, column));
    // no
    if (!target || target->focusPolicy() == Qt::NoFocus)
        return false;
    target->setFocus(reason);
    return true;
}

// Cells in visual order, a line's delete button after its cells; position -1 is
// before the first line, rows * columns after the last.
bool PurchaseReturnGrid::moveTab(int row, Column column, bool forward)
{
    const QList<Column> &columns = M::editorColumns();
    const int perRow = int(columns.size());
    const int end = m_model->rowCount() * perRow;
    // With 13 editor columns, Qty in row 1 stands at 1 * 13 + 5 = 18; a step forward gives 19,
    // which divides back into row 1 and column 6, Free.
    int position = row < 0 ? -1 : row >= m_model->rowCount() ? end : row * perRow + int(columns.indexOf(column));
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    for (position += forward ? 1 : -1; position >= 0 && position < end; position += forward ? 1 : -1) {
        const int r = position / perRow;
        const Column c = columns[position % perRow];
        // The editable check comes first because focusCell scrolls to the cell and opens its row;
        // asking it about locked cells would move the view for nothing.
        if (m_model->isCellEditable(r, c) && focusCell(r, c, reason))
            return true;
    }
    if (forward) {
        // "Add row" is hidden in view mode and cannot take the focus then, so the walk goes on
        // past the grid.
        if (m_addRow->isHidden())
            leaveForward();
        else
            m_addRow->setFocus(reason);
        return true;
    }
    leaveBackward();
    return true;
}

void PurchaseReturnGrid::leaveForward()
{
    // Follows Qt's focus chain from the last stop to the first widget outside the grid that Tab
    // may reach. Widgets of the grid are skipped, or the focus would fall back into it. If the
    // chain comes round without a match, the focus stays where it is.
    for (QWidget *w = m_addRow->nextInFocusChain(); w && w != m_addRow; w = w->nextInFocusChain()) {
        if (w == this || isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !FocusHelper::canTakeFocus(w))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void PurchaseReturnGrid::leaveBackward()
{
    // The mirror of leaveForward, starting from the entry stop, so a step back from the first cell
    // does not land on the entry and get sent forward again.
    for (QWidget *w = m_entry->previousInFocusChain(); w && w != m_entry; w = w->previousInFocusChain()) {
        if (w == this || isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !FocusHelper::canTakeFocus(w))
            continue;
        w->setFocus(Qt::BacktabFocusReason);
        return;
    }
}

bool PurchaseReturnGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && event->type() == QEvent::FocusIn) {
        // Coming in backwards means the user is on the way out of the grid, so the entry passes
        // the focus on to what stands before it. Any other reason starts at position -1, before
        // the first cell.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason)
            leaveBackward();
        else
            moveTab(-1, M::SkuName, true);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift. The second form also satisfies
    // the test for tab above, so backtab has to be asked first below.
    const bool backtab = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (watched == m_addRow) {
        // Starts from just after the last cell: with two rows that is position 26, and the first
        // one tried is 25, the delete button of row 1. A forward Tab is left to Qt.
        if (backtab)
            return moveTab(m_model->rowCount(), M::SkuName, false);
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    const std::optional<std::pair<int, Column>> cell = cellOf(widget);
    if (!cell)
        return false;
    if (backtab)
        return moveTab(cell->first, cell->second, false);
    if (tab)
        return moveTab(cell->first, cell->second, true);
    if (cell->second == M::Delete && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // The click can remove the line this button belongs to, so nothing after it uses the
        // widget. Returning true ends the key here, before the button or the screen sees it.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->click();
        return true;
    }
    return false;
}

// ---- edits ----

void PurchaseReturnGrid::cellEdited(QWidget *editor, Column column, const QString &text)
{
    const QModelIndex index = m_delegate->indexOfEditor(editor);
    auto &rows = m_controller.model().rows;
    if (!index.isValid() || index.row() >= rows.size())
        return;
    const int row = index.row();
    QString value = text;
    if (column == M::Qty || column == M::Free) {
        value = GridCellFilter::filtered(GridCellFilter::Kind::Decimal, text);
        // The field is rewritten only if the filter took something out, so accepted typing leaves
        // its cursor alone.
        if (value != text)
            if (auto *field = qobject_cast<PurchaseCellEditor *>(editor))
                field->setModelText(value);
    }
    QString *target = M::textOf(rows[row], column);
    if (!target)
        return;
    *target = value;
    if (M::recomputes(column)) {
        m_controller.calculateAmount(row);
        m_controller.calculateTotal();
        m_controller.notifyListeners();
    } else {
        m_model->follow();
    }
}

void PurchaseReturnGrid::itemTextEdited(QWidget *editor, const QString &text)
{
    const std::optional<std::pair<int, Column>> cell = cellOf(editor);
    auto &model = m_controller.model();
    if (!cell || cell->first >= model.rows.size())
        return;
    model.rows[cell->first].skuNameInput = text;
    // An emptied field drops both the waiting search and the old suggestions, so neither can show
    // options for text that is gone.
    if (text.isEmpty()) {
        m_searchTimer.stop();
        model.searchSuggestions.clear();
        log(QStringLiteral(" ") + kClearingLog);
        m_controller.notifyListeners();
        return;
    }
    m_model->follow();
    // A search starts from two characters on; a single one is stored in the row but not looked up.
    if (text.size() < 2)
        return;
    m_pendingSearch = text;
    // Remembered so that onChanged can reload this box's options when the suggestions change. It
    // is a QPointer because the box may be closed with its row before that.
    m_searchBox = qobject_cast<CommonSearchBase *>(editor);
    m_searchTimer.start();
}

void PurchaseReturnGrid::runSearch()
{
    // The controller's change after the reply refreshes the options of the cell with the keys.
    fireAndForget(m_controller.searchProduct(m_pendingSearch, SearchRequestCounter::next(), this),
                  QStringLiteral("PURCHASE   |  return item search"));
}

void PurchaseReturnGrid::itemChosen(QWidget *editor, const PurchaseReturnSuggestion &suggestion)
{
    const std::optional<std::pair<int, Column>> cell = cellOf(editor);
    if (!cell)
        return;
    const int row = cell->first;
    // A search still waiting would otherwise run after the choice and fill the suggestions again.
    m_searchTimer.stop();
    const int rowsBefore = m_model->rowCount();
    fireAndForget(m_controller.onSelectSearchSuggestionSku(suggestion, row, this),
                  QStringLiteral("PURCHASE   |  return item choice"));
    m_controller.model().searchSuggestions.clear();
    // The count is that of the rows shown, so a removal is noticed here only if the table model
    // has already caught up with the controller. An unchanged count means the line stayed, and the
    // focus goes to its next editable cell.
    if (m_model->rowCount() == rowsBefore) {
        moveTab(row, M::SkuName, true);
        return;
    }
    // Without a supplier the line is taken away: the keys go to the line now in its place.
    if (!focusItemCell(row) && !m_addRow->isHidden())
        m_addRow->setFocus(Qt::OtherFocusReason);
}

void PurchaseReturnGrid::deletePressed(QWidget *button)
{
    const std::optional<std::pair<int, Column>> cell = cellOf(button);
    if (!cell || m_controller.model().isViewMode)
        return;
    const int row = cell->first;
    // Read before the removal, since the button goes with its line.
    const bool hadKeys = button->hasFocus();
    m_model->removeRowAt(row);
    m_controller.calculateTotal();
    m_controller.notifyListeners();
    // removeRowAt has already made the counts equal, so onChanged sees no change of shape; the row
    // that moved up into view gets its editors here.
    syncEditors();
    if (hadKeys) {
        // The keys stay where the line stood: the next line's first cell, or "Add row".
        moveTab(row - 1, M::Delete, true);
    }
}

void PurchaseReturnGrid::saveOrEditPressed()
{
    if (m_controller.model().isViewMode)
        return;
    if (m_controller.isGridEditable()) {
        // The draft document is built at once; the reply is not waited for.
        fireAndForget(m_controller.savePurchaseReturnDraftMongo(this),
                      QStringLiteral("PURCHASE   |  return draft from the grid"));
        m_controller.calculateTotal();
    }
    m_controller.notifyListeners();
}

void PurchaseReturnGrid::addRowPressed()
{
    PurchaseReturnModel &model = m_controller.model();
    if (model.isViewMode)
        return;
    const QString &message = PurchaseReturnController::kAddSupplier;
    // A line needs a supplier, and a GSTIN as well unless isAux is set. With a supplier but no
    // GSTIN, the message is listed once, however often the button is pressed, and no row is added.
    if (model.supplierID.isEmpty() || (!model.isAux && model.gstinInput.isEmpty())) {
        if (!model.errorList.contains(message))
            model.errorList.append(message);
        m_controller.notifyListeners();
        return;
    }
    model.errorList.removeAll(message);
    // Only the controller's list grows here; the change told next has onChanged insert the row in
    // the table and open its editors if it is in view.
    model.rows.append(PurchaseReturnGridRowModel());
    m_controller.notifyListeners();
}
