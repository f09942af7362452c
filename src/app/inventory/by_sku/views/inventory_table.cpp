/*
 * Shows the batches of one SKU as an editable grid under a hand-made header and moves the focus
 * through it by keyboard. The table owns the model, the view and the delegate; on the controller's
 * change signal it lets the model follow and then refreshes the header, while clicks and shortcuts
 * go to the controller or to the callbacks it was given. Keys pressed in the view and in a cell's
 * editor meet in the navigation's handleKey, which picks a target from the list of visible cells
 * and has the table bind it. Focus moves are largely put off by timers, so that editors can close
 * and models can reset first, and the delayed code tests its guards again. The table must exist
 * before the navigation, which installs its handlers in it.
 */
#include "inventory/by_sku/views/inventory_table.h"

#include "core/navigation/navigator.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"
#include "inventory/by_sku/views/inventory_table_model.h"
#include "inventory/by_expiry/views/inventory_table_delegates.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/focus_helper.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOption>
#include <algorithm>
#include <utility>
#include <QCheckBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryBySku {

namespace {

using C = InventoryTableCol;

constexpr int kRowHeight = 44;
const QColor kFocusFrame(0x21, 0x96, 0xF3);

// Callers take an empty result as a column that is no cell of the navigation and give it no
// treatment of their own.
std::optional<C> navColumn(const QModelIndex &index)
{
    return InventoryTableModel::navColumnOf(index.column());
}

// These are the columns whose text createEditor passes through limitDiscountText at each
// keystroke. The quantities are not among them.
bool limitsToTwoDecimals(C col)
{
    return col == C::mrp || col == C::effPrice || col == C::regLD || col == C::regBD || col == C::preLD ||
           col == C::preBD;
}

bool isSalesColumn(C col)
{
    return col == C::regLD || col == C::regBD || col == C::preLD || col == C::preBD;
}

// The default branch stands for preBD, so isSalesColumn must be true before this is called;
// another column would get "PB" as well.
QString salesHint(C col)
{
    switch (col) {
    case C::regLD:
        return QStringLiteral("RL");
    case C::regBD:
        return QStringLiteral("RB");
    case C::preLD:
        return QStringLiteral("PL");
    default:
        return QStringLiteral("PB");
    }
}

// A text claims some Ctrl keys for itself (Ctrl+Delete deletes a word, and on X11
// Ctrl+E goes to the end): in the grid's editors and the batch filter, the header's
// keys go to the header instead. True when the event was such a claim, now refused.
bool leavesKeyToTheHeader(QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !InventoryTable::isHeaderKey(static_cast<QKeyEvent *>(event)))
        return false;
    // An accepted ShortcutOverride tells Qt to deliver the key as ordinary typing. Ignoring it,
    // and keeping it from the text field by returning true, lets the shortcut fire.
    event->ignore();
    return true;
}

QToolButton *iconButton(AppIcons::Kind kind, int size, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(AppIcons::icon(kind));
    b->setIconSize(QSize(size, size));
    b->setCursor(Qt::PointingHandCursor);
    // A click then leaves the focus where it was, for instance in the cell being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// ---- delegate ----

InventoryGridDelegate::InventoryGridDelegate(InventoryTableModel *model, QObject *parent)
    : InventoryByExpiry::InventoryCellDelegate(parent), m_model(model)
{
}

// Draws the cell without the style's own item painting, so a selection or hover look does not
// appear. With no row or no navigation column, only the white ground and the row line are drawn.
void InventoryGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->fillRect(option.rect, Qt::white);
    const auto col = navColumn(index);
    const RowPtr row = m_model->rowAt(index.row());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // While an editor is open the focus belongs to the editor and not to the view, so this is
    // false for that cell.
    const bool focused = view && view->hasFocus() && view->currentIndex() == index;
    const QRect r = option.rect.adjusted(2, 2, -2, -3);
    painter->save();
    if (col && row) {
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        switch (*col) {
        case C::checkbox:
        case C::aux: {
            QStyleOptionButton box;
            box.rect = QRect(r.center() - QPoint(8, 8), QSize(16, 16));
            // The tick box is drawn as enabled even in a cell that is not; the aux box shows the
            // real state.
            box.state = (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off) |
                        (enabled || *col == C::checkbox ? QStyle::State_Enabled : QStyle::State_None);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
            break;
        }
        case C::saveButton:
            // A save or return that is not available is shown by leaving the icon out, not by
            // greying it.
            if (enabled)
                painter->drawPixmap(QRect(r.center() - QPoint(9, 9), QSize(18, 18)),
                                    AppIcons::pixmap(AppIcons::Kind::Save, 18, Qt::black, painter->device()->devicePixelRatioF()));
            break;
        // The scale of -1 across mirrors the arrow from left to right.
        case C::returnButton:
            if (enabled)
                painter->drawPixmap(QRect(r.center() - QPoint(8, 8), QSize(16, 16)),
                                    AppIcons::pixmap(AppIcons::Kind::ReturnArrow, 16, QColor(AppColors::grey),
                                                     painter->device()->devicePixelRatioF())
                                        .transformed(QTransform::fromScale(-1, 1)));
            break;
        default: {
            QFont f = option.font;
            painter->setFont(f);
            painter->setPen(index.data(InventoryTableModel::GreyRole).toBool() ? QColor(AppColors::grey) : Qt::black);
            // A sales cell has one part for the discount and one for the price, with a thin line
            // across the middle. When the row is not sold loose, the two loose columns leave
            // before the drawing starts and stay blank.
            if (isSalesColumn(*col)) {
                if (!row->sellLoose && (*col == C::regLD || *col == C::preLD))
                    break;
                const QString discount = index.data().toString();
                // Replaces the pen chosen from GreyRole above. An empty regLD shows "RL" in grey,
                // while a discount of "5" shows "5" in black.
                painter->setPen(discount.isEmpty() ? QColor(AppColors::grey) : Qt::black);
                painter->drawText(discountRect(option.rect), Qt::AlignCenter,
                                  discount.isEmpty() ? salesHint(*col) : discount);
                painter->setPen(Qt::black);
                painter->drawText(priceRect(option.rect), Qt::AlignCenter,
                                  index.data(InventoryTableModel::PriceRole).toString());
                painter->setPen(QPen(QColor(AppColors::grey), 0.5));
                painter->drawLine(option.rect.left(), option.rect.center().y(), option.rect.right(),
                                  option.rect.center().y());
                painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
                break;
            }
            QString text = index.data().toString();
            // The sign is added in the drawing only; the model's text stays without it.
            if (*col == C::margin)
                text += QLatin1Char('%');
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
            break;
        }
        }
        // A text cell shows its focus through its editor. The other cells have no widget of their
        // own, so the frame is what tells the user where the keys go.
        if (focused && !InventoryTableModel::isTextColumn(*col)) {
            painter->setPen(QPen(kFocusFrame, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 4, 4);
        }
    }
    // Restored first, so that the row line does not inherit the pen, brush or font of the cell.
    painter->restore();
    paintRowLine(painter, option.rect);
}

// A null result makes the view open no editor. Both kinds of editor commit while the user works,
// not only when they close, so the model follows the typing.
QWidget *InventoryGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    const auto col = navColumn(index);
    const RowPtr row = m_model->rowAt(index.row());
    if (!col || !row)
        return nullptr;
    if (*col == C::status) {
        auto *combo = new DropdownComboBox(parent);
        combo->setObjectName(QStringLiteral("statusChoice"));
        // The choices depend on whether the batch has expired. The item shows the text and carries
        // the status number, by which setEditorData and setModelData find and compare it.
        const auto choices =
            InventoryController::getNewRowStatusesWithExpired(InventoryTableModel::isItemExpired(*row));
        for (const QJsonObject &choice : choices)
            combo->addItem(choice.value(QLatin1String("text")).toString(), choice.value(QLatin1String("status")).toInt());
        // activated comes from a user's pick only; when setEditorData sets the index by program,
        // nothing is written back. The cast is needed because the signal is not const and this
        // method is.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            Q_EMIT const_cast<InventoryGridDelegate *>(this)->commitData(combo);
        });
        return combo;
    }
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("cell_") + QString::number(int(*col)));
    field->setFrame(false);
    field->setFont(option.font);
    if (*col == C::supplier && m_model->controller()) {
        QStringList names;
        for (const QJsonObject &supplier : m_model->controller()->allSuppliers())
            names << supplier.value(QLatin1String("entityName")).toString();
        auto *completer = new QCompleter(names, field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setMaxVisibleItems(8);
        field->setCompleter(completer);
        // Fixed when the editor opens, so the receiver looks the row up again and stops if it is
        // gone.
        const int rowIndex = index.row();
        // A pick from the list sets the field's text by program, which does not emit textEdited.
        // Without this connection the chosen supplier would not reach the row by the path below.
        connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
                [this, rowIndex](const QString &name) {
                    if (supplierPicked)
                        supplierPicked(rowIndex, name);
                });
    }
    const C column = *col;
    // textEdited is not emitted by setText, so correcting the text here does not call this again,
    // and neither does a refresh from the model.
    connect(field, &QLineEdit::textEdited, this, [this, field, column](const QString &text) {
        if (limitsToTwoDecimals(column)) {
            const QString limited = InventoryByExpiry::SalesDiscountEditor::limitDiscountText(text);
            if (limited != text) {
                // setText moves the cursor to the end, so its place is kept by hand and held
                // within the shorter text: if six characters are cut to five, a cursor at 6 goes
                // to 5 and one at 2 stays at 2.
                const int cursor = std::min(int(limited.size()), field->cursorPosition());
                field->setText(limited);
                field->setCursorPosition(cursor);
            }
        }
        Q_EMIT const_cast<InventoryGridDelegate *>(this)->commitData(field);
    });
    return field;
}

void InventoryGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A status that is not among the choices falls back to the entry with the number 1. If
        // that is missing too, findData gives -1 and the box shows no choice.
        const int at = combo->findData(index.data(Qt::EditRole).toInt());
        combo->setCurrentIndex(at >= 0 ? at : combo->findData(1));
        return;
    }
    if (auto *field = qobject_cast<QLineEdit *>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // Only a text changed by a handler is written back, so the cursor stays.
        if (field->text() != text)
            field->setText(text);
    }
}

// Writes only a value that differs from the model's. Editors commit often, and an unchanged commit
// would otherwise run the model's setData, with whatever follows from it, for nothing.
void InventoryGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() >= 0 && combo->currentData().toInt() != index.data(Qt::EditRole).toInt())
            model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        if (field->text() != index.data(Qt::EditRole).toString())
            model->setData(index, field->text(), Qt::EditRole);
}

void InventoryGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    // The editor of a sales cell covers the discount part alone, so the price painted by the
    // delegate stays in sight as the discount is typed.
    const auto col = navColumn(index);
    if (col && isSalesColumn(*col))
        editor->setGeometry(discountRect(option.rect));
    else
        editor->setGeometry(option.rect.adjusted(1, 4, -1, -5));
}

// The view installs the delegate as a filter on its editors, so their keys pass here before the
// editor sees them. The claim on a header key is refused first, then the navigation gets its turn,
// and what it leaves goes to the editor.
bool InventoryGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (leavesKeyToTheHeader(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (keyHandler && keyHandler(key))
            return true;
        // The editor keeps its own keys: the grid, not the delegate, decides what Tab,
        // Enter and Escape do.
        return false;
    }
    // Other events, changes of focus among them, keep the base delegate's handling.
    return InventoryByExpiry::InventoryCellDelegate::eventFilter(watched, event);
}

// ---- view ----

InventoryGridView::InventoryGridView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("inventoryGrid"));
    // CurrentChanged opens an editor as soon as a cell becomes current, and bindCell builds on
    // that. Ticked batches are data of the rows, so the view needs no selection of its own.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches keyPressEvent, where the navigation takes it.
    setTabKeyNavigation(true);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // A bar that is always there keeps the width that layoutColumns takes off for it constant, so
    // the columns do not jump as rows come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// The navigation goes first. It returns false for Enter on buttons and boxes and for Space in the
// grid, and those arrive below as activations.
void InventoryGridView::keyPressEvent(QKeyEvent *event)
{
    if (keyHandler && keyHandler(event))
        return;
    const QModelIndex current = currentIndex();
    const auto col = navColumn(current);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool space = event->key() == Qt::Key_Space;
    // A held key counts once, so a box does not flicker between its states. Space works on the
    // boxes only; a button needs Enter.
    if (col && event->type() == QEvent::KeyPress && !event->isAutoRepeat()) {
        if (((*col == C::checkbox || *col == C::aux) && (space || enter)) ||
            ((*col == C::saveButton || *col == C::returnButton) && enter)) {
            Q_EMIT cellActivated(current.row(), *col, true);
            event->accept();
            return;
        }
    }
    // Nothing else moves the current cell: the keys go on to the screen.
    event->ignore();
}

// Boxes and buttons are handled without the base class: the press takes the focus and makes an
// enabled cell current, and the action itself waits for the release. Text and status cells go to
// the base, which opens their editor.
void InventoryGridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const auto col = navColumn(index);
    if (col && !InventoryTableModel::isTextColumn(*col) && *col != C::status) {
        setFocus(Qt::MouseFocusReason);
        if (index.flags().testFlag(Qt::ItemIsEnabled))
            setCurrentIndex(index);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// The second press of a double click comes as this event and is swallowed. Its release still
// reaches mouseReleaseEvent, so a quick double click on a box toggles it twice.
void InventoryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto col = navColumn(indexAt(event->position().toPoint()));
    if (col && !InventoryTableModel::isTextColumn(*col) && *col != C::status) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void InventoryGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const auto col = navColumn(index);
    if (col && !InventoryTableModel::isTextColumn(*col) && *col != C::status) {
        event->accept();
        // The cell under the pointer at the release is the one activated. The false marks it as a
        // mouse action, which the receiver treats differently for the dummy batch.
        if (event->button() == Qt::LeftButton && index.flags().testFlag(Qt::ItemIsEnabled))
            Q_EMIT cellActivated(index.row(), *col, false);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

bool InventoryGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const auto col = navColumn(index);
    // Stops the edit triggers on cells that are no part of the navigation or are read-only.
    if (!col || !index.flags().testFlag(Qt::ItemIsEditable))
        return false;
    return QTableView::edit(index, trigger, event);
}

// ---- table ----

QList<double> InventoryTable::columnFractions(double w)
{
    // The limits belong to the higher class: 599 gives 0, 600 gives 1 and 800 gives 2. The lists
    // hold 13 fractions without the gap, whose width is fixed, so index 4 is the batch.
    const int size = w < 600 ? 0 : (w < 800 ? 1 : 2);
    // checkbox, aux, purchase date, supplier, (gap), batch, expiry, MRP, quantity, status,
    // effective price, margin, sales, actions
    static const QList<QList<double>> table{
        {0.045, 0.045, 0.095, 0.115, 0.085, 0.085, 0.065, 0.09, 0.085, 0.07, 0.07, 0.16, 0.105},
        {0.04, 0.04, 0.09, 0.11, 0.08, 0.08, 0.06, 0.085, 0.08, 0.065, 0.065, 0.155, 0.1},
        {0.037, 0.037, 0.084, 0.103, 0.074, 0.074, 0.054, 0.08, 0.074, 0.059, 0.059, 0.147, 0.095},
    };
    return table.at(size);
}

// The "Add Row" button is only remembered here; follow() puts it on the page that is shown. The
// model, the view and the delegate come first, as the later connections need them.
InventoryTable::InventoryTable(InventoryController *controller, Callbacks callbacks, QWidget *addRowButton,
                               QWidget *parent)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks)), m_addRowButton(addRowButton)
{
    setObjectName(QStringLiteral("editInventoryTable"));
    m_model = new InventoryTableModel(controller, this);
    m_view = new InventoryGridView;
    m_view->setModel(m_model);
    m_delegate = new InventoryGridDelegate(m_model, m_view);
    m_view->setItemDelegate(m_delegate);

    // Header.
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("editInventoryHeader"));
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    const auto title = [&](const QString &text) {
        auto *label = new QLabel(text, m_header);
        label->setFont(bold);
        return label;
    };
    // The order of these calls is the order of m_headerCells, which layoutColumns matches by
    // position with its widths; a new cell needs a width at the same place there. A null content
    // gives the gap, or a cell filled afterwards.
    const auto cell = [&](QWidget *content) {
        auto *holder = new QWidget(m_header);
        auto *l = new QHBoxLayout(holder);
        l->setContentsMargins(2, 0, 2, 0);
        l->setSpacing(2);
        if (content) {
            content->setParent(holder);
            l->addWidget(content);
        }
        headerLayout->addWidget(holder);
        m_headerCells << holder;
        return holder;
    };
    m_selectAll = new QCheckBox;
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    cell(m_selectAll);
    cell(title(QStringLiteral("Aux")));
    cell(title(QStringLiteral("Purchase Date")));
    QWidget *supplierCell = cell(title(QStringLiteral("Supplier")));
    m_supplierFilter = iconButton(AppIcons::Kind::FilterList, 18, QStringLiteral("supplierFilter"), supplierCell);
    supplierCell->layout()->addWidget(m_supplierFilter);
    cell(nullptr); // the gap
    QWidget *batchCell = cell(nullptr);
    m_batchTitle = new QToolButton(batchCell);
    m_batchTitle->setObjectName(QStringLiteral("batchFilterTitle"));
    m_batchTitle->setText(QStringLiteral("Batch"));
    m_batchTitle->setIcon(AppIcons::icon(AppIcons::Kind::FilterList));
    m_batchTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Puts the icon after the text instead of before it.
    m_batchTitle->setLayoutDirection(Qt::RightToLeft);
    m_batchTitle->setFont(bold);
    m_batchTitle->setAutoRaise(true);
    m_batchTitle->setFocusPolicy(Qt::NoFocus);
    m_batchTitle->setCursor(Qt::PointingHandCursor);
    m_batchField = new QLineEdit(batchCell);
    m_batchField->setObjectName(QStringLiteral("batchFilterField"));
    m_batchField->setPlaceholderText(QStringLiteral("Filter"));
    m_batchClose = iconButton(AppIcons::Kind::Close, 16, QStringLiteral("batchFilterClose"), batchCell);
    batchCell->layout()->addWidget(m_batchTitle);
    batchCell->layout()->addWidget(m_batchField);
    batchCell->layout()->addWidget(m_batchClose);
    // The title and the filter field share one cell; openBatchFilter and closeBatchFilter swap
    // them.
    m_batchField->hide();
    m_batchClose->hide();
    cell(title(QStringLiteral("Expiry")));
    cell(title(QStringLiteral("MRP")));
    auto *quantity = title(QStringLiteral("  Quantity\nBulk | Loose"));
    cell(quantity);
    cell(title(QStringLiteral("Status")));
    cell(title(QStringLiteral("Efc. P.Pri")));
    cell(title(QStringLiteral("Margin")));
    cell(title(QStringLiteral("         Sales\n       Disc.|Price")));
    QWidget *actions = cell(nullptr);
    m_edit = iconButton(AppIcons::Kind::Edit, 18, QStringLiteral("editStatus"), actions);
    m_delete = iconButton(AppIcons::Kind::Delete, 20, QStringLiteral("deleteSelected"), actions);
    actions->layout()->addWidget(m_edit);
    actions->layout()->addWidget(m_delete);
    headerLayout->addStretch();

    // Body: the rows with "Add Row" under them, or the empty note.
    m_body = new QStackedWidget;
    m_gridPage = new QWidget;
    auto *gridLayout = new QVBoxLayout(m_gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(m_view, 1);
    m_emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(m_emptyPage);
    m_empty = new QLabel(QStringLiteral("No inventory items found."), m_emptyPage);
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    QFont heading = font();
    heading.setPointSizeF(Responsive::f(5));
    m_empty->setFont(heading);
    // follow() inserts "Add Row" at index 3 of this layout: stretch 0, note 1, spacing 2, then the
    // button before the last stretch. Another item added above would need that index changed.
    emptyLayout->addStretch();
    emptyLayout->addWidget(m_empty, 0, Qt::AlignCenter);
    emptyLayout->addSpacing(16);
    emptyLayout->addStretch();
    m_body->addWidget(m_gridPage);
    m_body->addWidget(m_emptyPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);

    // clicked and not toggled: follow() ticks the box by program, which emits toggled, and would
    // then tick or untick the rows in turn.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool ticked) {
        if (m_controller)
            m_controller->toggleSelectAll(ticked);
    });
    connect(m_supplierFilter, &QToolButton::clicked, this, &InventoryTable::tapSupplierFilter);
    connect(m_batchTitle, &QToolButton::clicked, this, &InventoryTable::openBatchFilter);
    connect(m_batchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The controller gets the empty text before the field closes, so the filter is gone
        // together with its field.
        if (m_controller)
            m_controller->filterByBatchNo(text);
        if (text.isEmpty())
            closeBatchFilter();
    });
    connect(m_batchField, &QLineEdit::returnPressed, this, [this] {
        if (m_batchField->text().isEmpty())
            closeBatchFilter();
    });
    connect(m_batchClose, &QToolButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the filter has to be reset by hand.
        m_batchField->clear();
        if (m_controller)
            m_controller->filterByBatchNo(QString());
        closeBatchFilter();
    });
    connect(m_edit, &QToolButton::clicked, this, &InventoryTable::editStatusOfTicked);
    connect(m_delete, &QToolButton::clicked, this, &InventoryTable::deleteTicked);
    // The header's buttons take no focus and the grid has no stop before its first row,
    // so each action has a key of its own; its button's tooltip names it.
    for (const HeaderKey &key : headerKeys()) {
        (this->*key.button)->setToolTip(key.action + QStringLiteral(" (") + key.text + QLatin1Char(')'));
        auto *shortcut = new QShortcut(key.keys, this);
        // The key works wherever the focus is in the window, not only inside the table. Without
        // repeat, a held key asks once instead of again and again.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, key.run);
    }
    // Mouse and keys both end here. The row is looked up anew, since the signal carries only its
    // number.
    connect(m_view, &InventoryGridView::cellActivated, this, [this](int r, InventoryTableCol col, bool byKey) {
        const RowPtr row = m_model->rowAt(r);
        if (!row || !m_controller)
            return;
        switch (col) {
        case C::checkbox:
            // The dummy batch's box answers keys only.
            if (byKey || !InventoryTableModel::isDummyBatch(*row))
                m_controller->toggleCheckbox(r, !row->checkBox);
            break;
        case C::aux:
            // The aux flag can be changed in a new row only, and it goes through setData so that
            // the model handles it as it does an edit.
            if (row->isNewRow)
                m_model->setData(m_model->index(r, InventoryTableModel::columnOf(C::aux)),
                                 row->aux == 1 ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            break;
        case C::saveButton:
            if (m_callbacks.onSave)
                m_callbacks.onSave(r);
            break;
        case C::returnButton:
            if (m_callbacks.onReturn)
                m_callbacks.onReturn(r);
            break;
        default:
            break;
        }
    });
    m_delegate->supplierPicked = [this](int r, const QString &name) {
        const RowPtr row = m_model->rowAt(r);
        if (!row || !m_controller)
            return;
        // The callback holds the row itself and only a guard on the model, so it stays valid if it
        // runs after the table has gone.
        const QPointer<InventoryTableModel> model = m_model;
        InventoryBySkuIDRowHandlers::handleSupplierSelection(
            m_controller->allSuppliers(), *row, name,
            [model, row](bool value) {
                if (model)
                    model->setSupplierJustSelected(row, value);
            },
            m_model);
        const QModelIndex index = m_model->index(r, InventoryTableModel::columnOf(C::supplier));
        // The pick is written into the row directly and not through setData, so the view is told
        // by hand, from the supplier to the last column of the row.
        Q_EMIT m_model->dataChanged(index, m_model->index(r, m_model->columnCount() - 1));
        // The batch of the same row comes next.
        const InventoryTableCellRef batch{r, C::batch, false};
        // Lets the completer's signal finish before its own editor is left for the batch cell.
        // bindCell checks then whether that cell can still take the focus.
        QTimer::singleShot(0, this, [this, batch] {
            if (QWidget *w = bindCell(batch))
                w->setFocus(Qt::OtherFocusReason);
        });
    };
    if (m_controller)
        connect(m_controller, &ChangeNotifier::changed, this, &InventoryTable::follow);
    follow();
}

bool InventoryTable::showsEmpty() const
{
    return m_body->currentWidget() == m_emptyPage;
}

// Runs on the controller's change signal and once at construction, and sets the header from the
// controller's state rather than step by step. Calling it again without a change gives the same
// result.
void InventoryTable::follow()
{
    if (!m_controller)
        return;
    m_model->follow();
    const bool empty = m_controller->inventoryRows().isEmpty();
    // "Add Row" follows the rows, or the empty note.
    if (m_addRowButton) {
        QWidget *page = empty ? m_emptyPage : m_gridPage;
        if (m_addRowButton->parentWidget() != page) {
            // setParent hides the widget it moves, so show() is needed after it. The move is made
            // only when the page differs, as doing it at each change would hide the button and
            // drop its focus.
            m_addRowButton->setParent(page);
            auto *l = static_cast<QVBoxLayout *>(page->layout());
            if (empty)
                l->insertWidget(3, m_addRowButton, 0, Qt::AlignCenter);
            else
                l->addWidget(m_addRowButton, 0, Qt::AlignLeft);
            m_addRowButton->show();
        }
    }
    m_body->setCurrentWidget(empty ? m_emptyPage : m_gridPage);
    int saved = 0;
    for (const RowPtr &row : m_controller->inventoryRows())
        saved += row->saved ? 1 : 0;
    const int selected = m_controller->selectedCount();
    // The number to reach is that of the saved rows: with three saved, one new and three ticked,
    // the box is ticked. The test for more than zero keeps it empty when there are no saved rows
    // and 0 equals 0.
    m_selectAll->setChecked(selected > 0 && selected == saved);
    m_supplierFilter->setIcon(AppIcons::icon(AppIcons::Kind::FilterList,
                                             m_controller->isSupplierFilterActive() ? QColor(AppColors::focus)
                                                                                    : QColor(Qt::black)));
    // The icon changes while a deletion runs; the change signal after it brings the usual one
    // back.
    m_delete->setIcon(AppIcons::icon(m_controller->isDeleting() ? AppIcons::Kind::Refresh : AppIcons::Kind::Delete));
}

const QList<InventoryTable::HeaderKey> &InventoryTable::headerKeys()
{
    // None of them is a key of the shortcut templates' global navigation nor of the frame;
    // the templates' Ctrl+Delete of the bill and purchase grids acts on those screens only.
    static const QList<HeaderKey> keys{
        {QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("Ctrl+E"), QStringLiteral("Change status"),
         &InventoryTable::editStatusOfTicked, &InventoryTable::m_edit},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), QStringLiteral("Ctrl+Delete"), QStringLiteral("Delete batches"),
         &InventoryTable::deleteTicked, &InventoryTable::m_delete},
        {QKeySequence(Qt::CTRL | Qt::Key_L), QStringLiteral("Ctrl+L"), QStringLiteral("Filter by supplier"),
         &InventoryTable::tapSupplierFilter, &InventoryTable::m_supplierFilter},
        {QKeySequence(Qt::CTRL | Qt::Key_B), QStringLiteral("Ctrl+B"), QStringLiteral("Filter by batch"),
         &InventoryTable::openBatchFilter, &InventoryTable::m_batchTitle},
    };
    return keys;
}

bool InventoryTable::isHeaderKey(const QKeyEvent *event)
{
    // The modifiers are compared too, so Ctrl+E is a header key and Ctrl+Shift+E is not. Taking
    // the keys from headerKeys() keeps this test in step with the shortcuts.
    const QKeySequence pressed(event->keyCombination());
    return std::any_of(headerKeys().begin(), headerKeys().end(),
                       [&pressed](const HeaderKey &key) { return key.keys == pressed; });
}

// Button and shortcut share this path, so the test for ticked rows stands here and covers both;
// with none ticked nothing happens.
void InventoryTable::editStatusOfTicked()
{
    if (m_controller && m_controller->selectedCount() > 0 && m_callbacks.onEditStatusTap)
        m_callbacks.onEditStatusTap();
}

void InventoryTable::deleteTicked()
{
    if (m_controller && m_controller->selectedCount() > 0 && m_callbacks.onDeleteTap)
        m_callbacks.onDeleteTap();
}

// Works as a switch: an active filter is removed at once, and only when there is none does the
// callback ask for a supplier.
void InventoryTable::tapSupplierFilter()
{
    if (!m_controller)
        return;
    if (m_controller->isSupplierFilterActive())
        m_controller->resetFilterBySupplier();
    else if (m_callbacks.onSupplierFilterTap)
        m_callbacks.onSupplierFilterTap();
}

// The field is shown before it gets the focus, since a hidden widget cannot hold it. With the
// filter already open, this only brings the focus back to it.
void InventoryTable::openBatchFilter()
{
    m_batchOpen = true;
    m_batchTitle->hide();
    m_batchField->show();
    m_batchClose->show();
    m_batchField->setFocus(Qt::OtherFocusReason);
}

// Swaps the widgets back and leaves the filter itself alone, so a caller has to clear it first.
void InventoryTable::closeBatchFilter()
{
    m_batchOpen = false;
    m_batchField->hide();
    m_batchClose->hide();
    m_batchTitle->show();
}

void InventoryTable::layoutColumns()
{
    // The window's width chooses the size class, while the table's own width is what the fractions
    // are taken of. Before the window has a size, the table's width stands in for it.
    const double windowWidth = Responsive::windowSize(this).width() > 0 ? Responsive::windowSize(this).width()
                                                                         : double(width());
    const QList<double> fractions = columnFractions(windowWidth);
    // The 4 is the layout's right margin. A table 1024 wide with a bar of 16 leaves 1004, and the
    // checkbox column gets 0.037 of it, 37.148, cut to 37. Below 600 the columns keep the widths
    // for 600.
    const double w = std::max(600, width() - 4 - m_view->verticalScrollBar()->sizeHint().width());
    const auto px = [w](double f) { return int(w * f); };
    // Header cells: the fractions, with the gap of 5 points after the supplier.
    QList<int> headerWidths;
    for (int i = 0; i < fractions.size(); ++i) {
        headerWidths << px(fractions.at(i));
        if (i == 3)
            headerWidths << 5;
    }
    for (int i = 0; i < m_headerCells.size() && i < headerWidths.size(); ++i)
        m_headerCells.at(i)->setFixedWidth(headerWidths.at(i));
    // Row cells: the quantity and status of the header's widths swapped, the sales
    // column split in four and the actions in two.
    const int size = windowWidth < 600 ? 0 : (windowWidth < 800 ? 1 : 2);
    static const double quantityRow[] = {0.09, 0.085, 0.08};
    static const double statusRow[] = {0.085, 0.08, 0.074};
    // The grid has 19 columns under 14 header cells: one more for the quantity, three more for the
    // sales and one more for the actions. Each part is cut to whole pixels, so at 1004 wide the
    // four sales columns make 4 × 36 = 144 under a header cell of 147.
    const QList<int> rowWidths{px(fractions[0]), px(fractions[1]), px(fractions[2]), px(fractions[3]), 5,
                               px(fractions[4]), px(fractions[5]), px(fractions[6]), px(quantityRow[size] / 2),
                               px(quantityRow[size] / 2), px(statusRow[size]), px(fractions[9]), px(fractions[10]),
                               px(fractions[11] / 4), px(fractions[11] / 4), px(fractions[11] / 4),
                               px(fractions[11] / 4), px(fractions[12] / 2), px(fractions[12] / 2)};
    for (int c = 0; c < rowWidths.size(); ++c)
        m_view->setColumnWidth(c, rowWidths.at(c));
}

void InventoryTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

// The window, which decides the size class, may have its final size only when the table is shown,
// so the widths are worked out again.
void InventoryTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutColumns();
}

// Makes the cell ready and returns the widget that should get the focus: the editor, or the view
// for boxes and buttons. Giving the focus is left to the caller, who also chooses the reason. Null
// means that the cell is gone or cannot take it.
QWidget *InventoryTable::bindCell(const InventoryTableCellRef &cell)
{
    const QModelIndex index = m_model->index(cell.row, InventoryTableModel::columnOf(cell.col));
    if (!index.isValid() || !m_model->canFocus(cell))
        return nullptr;
    m_view->scrollTo(index);
    // Making the cell current can open its editor through the CurrentChanged trigger. edit() below
    // is for the case where none is open, such as a cell that was current already.
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
    if (index.flags().testFlag(Qt::ItemIsEditable) &&
        (InventoryTableModel::isTextColumn(cell.col) || cell.col == C::status)) {
        if (!m_view->indexWidget(index))
            m_view->edit(index);
        if (QWidget *editor = m_view->indexWidget(index))
            return editor;
    }
    // The frame of a box or button is painted by the delegate, so it needs a repaint to appear.
    m_view->viewport()->update();
    return m_view;
}

std::optional<InventoryTableCellRef> InventoryTable::currentCell() const
{
    QWidget *focus = QApplication::focusWidget();
    // An open editor is a child of the view and counts as being in the grid. With the focus
    // elsewhere there is no current cell here, though the view may still have a current index.
    if (!focus || (focus != m_view && !m_view->isAncestorOf(focus)))
        return std::nullopt;
    const QModelIndex current = m_view->currentIndex();
    const auto col = navColumn(current);
    if (!col)
        return std::nullopt;
    return InventoryTableCellRef{current.row(), *col, *col == C::saveButton || *col == C::returnButton};
}

// ---- keyboard navigation ----

InventoryTableKeyboardNav::InventoryTableKeyboardNav(InventoryTable *table, QWidget *addRowButton,
                                                     std::function<void()> onAddRow, QWidget *parent)
    : QWidget(parent), m_table(table), m_addRow(addRowButton), m_onAddRow(std::move(onAddRow))
{
    setObjectName(QStringLiteral("inventoryTableNav"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    // The view and the delegate get the same handler, so a key does the same whether or not an
    // editor is open. The batch filter and "Add Row" lie outside the grid's cells and are watched
    // by an event filter instead.
    const auto handler = [this](QKeyEvent *event) { return handleKey(event); };
    table->view()->keyHandler = handler;
    table->delegate()->keyHandler = handler;
    table->batchFilterField()->installEventFilter(this);
    if (m_addRow)
        m_addRow->installEventFilter(this);
    // Kept for restoreLastFocus, which goes back to a cell by row and column when the widget that
    // had the focus no longer exists.
    connect(table->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (const auto col = InventoryTableModel::navColumnOf(current.column()))
                    m_lastCell = InventoryTableCellRef{current.row(), *col,
                                                       *col == C::saveButton || *col == C::returnButton};
            });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &InventoryTableKeyboardNav::applicationStateChanged);
    // Noted before the reset, because the reset closes the editors and afterwards nothing tells
    // that the focus was in the grid.
    connect(table->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The window's own record: a dialog just closed may not have given the window back its focus yet.
        QWidget *focus = window()->focusWidget();
        m_resetUnderFocus = focus && (focus == m_table->view() || m_table->view()->isAncestorOf(focus));
    });
    connect(table->model(), &QAbstractItemModel::modelReset, this, &InventoryTableKeyboardNav::keepFocusAfterReset);
    // The table connected to this signal in its own constructor, and Qt calls slots in the order
    // of connection, so the model has followed by the time this runs.
    if (InventoryController *controller = table->controller())
        connect(controller, &ChangeNotifier::changed, this, &InventoryTableKeyboardNav::follow);
    follow();
}

void InventoryTableKeyboardNav::keepFocusAfterReset()
{
    // Reads the mark and clears it in one step, so one reset moves the focus once and a reset with
    // the focus elsewhere does not pull it into the grid.
    if (!std::exchange(m_resetUnderFocus, false))
        return;
    // Rows that went from under the focus (a deletion, a filter) leave the grid with no
    // current cell, where no arrow moves: the keys go on from the first row's box, or
    // from "Add Row" when no row is left. A load focuses the first row itself.
    const QPointer<InventoryTableKeyboardNav> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible() || !self->m_table->controller() || self->m_table->controller()->isLoading())
            return;
        // A valid current cell means that something else has placed it since the reset, and it is
        // left alone.
        if (self->m_table->view()->currentIndex().isValid())
            return;
        if (self->m_table->controller()->inventoryRows().isEmpty())
            self->focusAddRow();
        else
            self->focusInitial();
    });
}

// Built from the rows at each call. An index into its cells belongs to that object only and must
// not be kept past a change of the rows.
InventoryTableNavigation InventoryTableKeyboardNav::navigation() const
{
    InventoryController *controller = m_table->controller();
    if (!controller)
        return {};
    return InventoryTableNavigation(buildVisibleCellRefs(controller->inventoryRows(), controller->sellLoose()));
}

void InventoryTableKeyboardNav::follow()
{
    InventoryController *controller = m_table->controller();
    if (!controller)
        return;
    if (controller->isLoading()) {
        // After each load the grid starts afresh at its first row.
        m_initialFocusDone = false;
        return;
    }
    // Rows that are still empty leave the flag unset, so the first focus waits for the first
    // change that brings some.
    if (!m_initialFocusDone && !controller->inventoryRows().isEmpty()) {
        m_initialFocusDone = true;
        const QPointer<InventoryTableKeyboardNav> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->focusInitial();
        });
    }
    // The row a save left pending takes the focus a little later.
    const auto &rows = controller->inventoryRows();
    const std::optional<QString> pending = controller->pendingFocusInventoryID();
    if (!pending)
        return;
    // The pending row is found by its inventoryID, as its position may have changed with the save.
    // If it is not among the rows, the request is not taken and stays for a later change.
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows.at(r)->inventoryID != *pending)
            continue;
        // Taking the request uses it up. True means the return button and false the save button;
        // an empty answer means that there is nothing to focus.
        const std::optional<bool> onReturn = controller->takePendingFocus(*rows.at(r));
        if (!onReturn)
            return;
        const InventoryTableCellRef cell{r, *onReturn ? C::returnButton : C::saveButton, true};
        const QPointer<InventoryTableKeyboardNav> self(this);
        QTimer::singleShot(30, this, [self, cell] {
            if (self && self->isVisible())
                if (QWidget *w = self->m_table->bindCell(cell))
                    w->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
}

void InventoryTableKeyboardNav::focusInitial()
{
    const InventoryTableNavigation nav = navigation();
    if (nav.isEmpty())
        return;
    // firstOfColumn gives a negative number when there is no checkbox cell, and the first cell of
    // the list is used then.
    int target = nav.firstOfColumn(C::checkbox);
    if (target < 0)
        target = 0;
    if (QWidget *w = m_table->bindCell(nav.cells()[size_t(target)]))
        w->setFocus(Qt::OtherFocusReason);
}

// The focus is dropped first, so that the editor being left can finish before the next one opens
// on a later pass of the event loop. Only the row and column are carried over, and bindCell checks
// them again.
void InventoryTableKeyboardNav::focusCellLater(const InventoryTableCellRef &cell)
{
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    const QPointer<InventoryTableKeyboardNav> self(this);
    QTimer::singleShot(0, this, [self, cell] {
        if (!self)
            return;
        // With the Tab reason a text field selects its whole content, so the next keystroke
        // replaces the old value.
        if (QWidget *w = self->m_table->bindCell(cell))
            w->setFocus(Qt::TabFocusReason);
    });
}

void InventoryTableKeyboardNav::focusAddRow()
{
    if (!m_addRow)
        return;
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    FocusHelper::requestFocusSafely(m_addRow);
}

// A move of another kind leaves the focus where it is. The callers still report the key as used,
// so Qt does not move the focus out of the grid.
void InventoryTableKeyboardNav::applyMove(const InventoryTableNavigation &nav, InventoryTableNavigation::Move move)
{
    if (move.kind == InventoryTableNavigation::Move::ToCell)
        focusCellLater(nav.cells()[size_t(move.index)]);
    else if (move.kind == InventoryTableNavigation::Move::ToAfterLast)
        focusAddRow();
}

// Tries three places in turn: the widget remembered when the application was left, then the last
// cell, then the first cell that can take the focus. Starting next() at -1 makes it search from
// the very first cell.
void InventoryTableKeyboardNav::restoreLastFocus()
{
    if (m_lastFocused && FocusHelper::canTakeFocus(m_lastFocused)) {
        FocusHelper::requestFocusSafely(m_lastFocused);
        return;
    }
    if (m_lastCell && m_table->model()->canFocus(*m_lastCell)) {
        focusCellLater(*m_lastCell);
        return;
    }
    const InventoryTableNavigation nav = navigation();
    applyMove(nav, nav.next(-1, [this](const InventoryTableCellRef &c) { return m_table->model()->canFocus(c); }));
}

// Returns true when the key is used up; false passes it on to the widget that has the focus. Held
// keys and Ctrl combinations are not handled, which leaves the latter to the shortcuts and to the
// text fields.
bool InventoryTableKeyboardNav::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    if (event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const int key = event->key();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const InventoryTableNavigation nav = navigation();
    const auto canFocus = [this](const InventoryTableCellRef &c) { return m_table->model()->canFocus(c); };
    if (key == Qt::Key_Escape) {
        QWidget *focused = QApplication::focusWidget();
        // The nearest Navigator above decides: if it can go back, the screen is left. If it
        // cannot, the search ends there and Escape only renews the focus.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *navigator = qobject_cast<Navigator *>(w)) {
                if (navigator->canPop()) {
                    navigator->pop();
                    return true;
                }
                break;
            }
        }
        if (focused) {
            focused->clearFocus();
            FocusHelper::requestFocusSafely(focused);
        } else {
            restoreLastFocus();
        }
        return true;
    }
    QWidget *focus = QApplication::focusWidget();
    if (m_addRow && focus == m_addRow) {
        if (enter || key == Qt::Key_Space) {
            if (m_onAddRow)
                m_onAddRow();
            const QPointer<InventoryTableKeyboardNav> self(this);
            // The row is added by the callback and may not be there at once, so the focus follows
            // 150 ms later. The last row is taken for the new one, and only its first cell is
            // tried.
            QTimer::singleShot(150, this, [self] {
                if (!self || !self->isVisible() || !self->m_table->controller())
                    return;
                const InventoryTableNavigation after = self->navigation();
                const int lastRow = int(self->m_table->controller()->inventoryRows().size()) - 1;
                for (const InventoryTableCellRef &c : after.cells())
                    if (c.row == lastRow) {
                        if (self->m_table->model()->canFocus(c))
                            if (QWidget *w = self->m_table->bindCell(c))
                                w->setFocus(Qt::OtherFocusReason);
                        return;
                    }
            });
            return true;
        }
        if (nav.isEmpty())
            return false;
        // Going back from "Add Row" leads to the last cell of the grid, while Tab goes round to
        // the first one that can take the focus.
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift) || key == Qt::Key_Up) {
            focusCellLater(nav.cells()[size_t(nav.last())]);
            return true;
        }
        if (key == Qt::Key_Tab) {
            applyMove(nav, nav.next(-1, canFocus));
            return true;
        }
        // A button moves the focus on with the other arrows, out of the screen and on to
        // the store switcher, where the next Enter would leave the rows typed so far.
        if (key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)
            return true;
        return false;
    }
    // Enter, Tab and the side arrows leave the filter for the grid's first focusable cell, even
    // with the cursor inside the text. Up and Down are used up without effect, so they do not
    // carry the focus elsewhere.
    if (focus == m_table->batchFilterField()) {
        if (enter || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right) {
            applyMove(nav, nav.next(-1, canFocus));
            return true;
        }
        return key == Qt::Key_Up || key == Qt::Key_Down;
    }
    const std::optional<InventoryTableCellRef> current = m_table->currentCell();
    // The -1 stands for no place in the list, either because the focus is outside the grid or
    // because the cell is not among the visible ones; next() then begins at the first cell.
    const int at = current ? nav.indexOf(current->row, current->col) : -1;
    // In a text the arrows move the cursor until it reaches the text's edge.
    auto *field = qobject_cast<QLineEdit *>(focus);
    switch (key) {
    case Qt::Key_Tab:
        applyMove(nav, shift ? nav.previous(at, canFocus) : nav.next(at, canFocus));
        return true;
    case Qt::Key_Backtab:
        applyMove(nav, nav.previous(at, canFocus));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On a button or a column that keeps Enter for itself, false hands the key back to the
        // view, whose keyPressEvent activates the cell.
        if (shift || (current && (current->isButton || shouldIgnoreEnter(current->col))))
            return false;
        applyMove(nav, nav.next(at, canFocus));
        return true;
    case Qt::Key_Right:
        // In "12.5" with the cursor at 2, the field gets the key and moves to 3; at 4, the end,
        // the next cell takes over. Left does the same at position 0.
        if (field && field->cursorPosition() < field->text().size())
            return false;
        applyMove(nav, nav.next(at, canFocus));
        return true;
    case Qt::Key_Left:
        if (field && field->cursorPosition() > 0)
            return false;
        applyMove(nav, nav.previous(at, canFocus));
        return true;
    // Up and Down change the row from within an editor too, so in the status cell they do not
    // alter the choice.
    case Qt::Key_Down:
    case Qt::Key_Up:
        applyMove(nav, nav.vertical(at, key == Qt::Key_Down, canFocus));
        return true;
    default:
        return false;
    }
}

// Serves the two widgets outside the grid's cells. A true result keeps the key from the widget, so
// a key that handleKey uses has no second effect there.
bool InventoryTableKeyboardNav::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->batchFilterField() && leavesKeyToTheHeader(event))
        return true;
    if (event->type() == QEvent::KeyPress && (watched == m_addRow || watched == m_table->batchFilterField()))
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
    return QWidget::eventFilter(watched, event);
}

void InventoryTableKeyboardNav::applicationStateChanged(Qt::ApplicationState state)
{
    if (!isVisible())
        return;
    QPointer<QWidget> focused;
    // On leaving, both the widget and the cell are noted: an editor may be destroyed in the
    // meantime, which empties its pointer, and the cell then tells where to go on.
    if (FocusHelper::rememberFocusOnLeave(this, state, focused)) {
        if (focused)
            m_lastFocused = focused;
        if (const auto cell = m_table->currentCell())
            m_lastCell = cell;
        return;
    }
    if (state != Qt::ApplicationActive)
        return;
    // Waits for the window's own activation to finish, which could otherwise set the focus after
    // this and undo it.
    const QPointer<InventoryTableKeyboardNav> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->restoreLastFocus();
    });
}

} // namespace InventoryBySku
