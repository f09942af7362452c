/*
 * Shows the add-inventory rows as a table with its own header and bottom bar and steers the
 * keyboard through them. The delegate paints cells and builds editors, and an edit is committed at
 * once to the grid model, which recalculates the row and reports back so the totals are refreshed.
 * Key presses from the view, the editors and the search fields all meet in one handler, which
 * moves the focus, starts an action or leaves the key to the widget. Focus moves are numbered
 * requests with retries, because editors may appear late or vanish in a reset. Work that waits
 * holds guarded pointers and row keys, as the section can go and rows can shift meanwhile.
 */
#include "inventory/add/views/inventory_grid_section.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/date_selection.h"
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_drafts.h"
#include "inventory/add/controllers/add_inventory_item_search.h"
#include "inventory/add/controllers/add_inventory_submission.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/models/inventory_constants.h"
#include "inventory/add/views/inventory_grid_model.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/cached_scroll_bar.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/errors/error_indicator_icon.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace InventoryAdd {

namespace {

using C = InventoryGridCol;
using M = InventoryGridModel;

const QString kAddTag = QStringLiteral("ADD_INVENTORY: ");
const QColor kTeal(AppColors::teal);
// Started anew with a later keystroke, so the search runs half a second after the typing stops.
constexpr int kSearchDelayMs = 500;

// Row weights of the columns; the quantity's 12 is split 5 : 4 between its fields and
// the sales column's 18 in four.
constexpr double kRowWeights[M::ColumnCount] = {3, 4, 20, 6, 8, 14, 7, 7, 7, 12.0 * 5 / 9, 12.0 * 4 / 9,
                                                7, 10, 7, 6, 4.5, 4.5, 4.5, 4.5, 5};
// Header weights, one per title and the empty cell above the delete buttons.
constexpr double kHeaderWeights[] = {3, 4, 20, 6, 8, 14, 7, 7, 7, 9, 7, 10, 7, 6, 18, 5};

// The columns whose typed text is passed through limitDiscountText() before it is committed.
bool isDecimalColumn(int column)
{
    return column == M::Mrp || column == M::EffPrice || column == M::Margin || M::isSalesColumn(column);
}

// Expects a sales column; the default branch stands for premium bulk and would answer for any
// other column as well.
QString salesHint(int column)
{
    switch (column) {
    case M::RegLDisc:
        return QStringLiteral("RL");
    case M::RegBDisc:
        return QStringLiteral("RB");
    case M::PreLDisc:
        return QStringLiteral("PL");
    default:
        return QStringLiteral("PB");
    }
}

QString salesTooltip(int column, bool price)
{
    // Indexed by the distance from RegLDisc, so the order must match the enum: RegLDisc is 0 and
    // PreBDisc is 3. A column outside the sales group would read past the array.
    static const QString kinds[] = {QStringLiteral("Regular Loose"), QStringLiteral("Regular Bulk"),
                                    QStringLiteral("Premium Loose"), QStringLiteral("Premium Bulk")};
    return kinds[column - M::RegLDisc] + (price ? QStringLiteral(" Price") : QStringLiteral(" Disc."));
}

// The search boxes' own create-new entries: never among the suggestions, so the
// "+ Create New Sku" the item search adds reaches the grid's choice handler.
InventoryItemSearchModel ownCreateNewItem()
{
    InventoryItemSearchModel entry;
    entry.medicineName = InventoryItemSearchModel::createNewSkuName();
    entry.packagingType = QStringLiteral("\x01search box");
    return entry;
}

InventorySupplierSearchModel ownCreateNewSupplier()
{
    InventorySupplierSearchModel entry;
    entry.supplierID = QStringLiteral("\x01search box");
    return entry;
}

QLabel *supplierLine(const QString &text, bool bold, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// ---- delegate ----

InventoryGridDelegate::InventoryGridDelegate(InventoryGridSection *section, InventoryGridModel *model, QObject *parent)
    : InventoryByExpiry::InventoryCellDelegate(parent), m_section(section), m_model(model)
{
}

// Paints the cell completely without the base class. State such as Aux comes from the page's row,
// texts come through the model, and a row that is gone from the page leaves just the white ground
// and the row line.
void InventoryGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->fillRect(option.rect, Qt::white);
    const int column = index.column();
    const InventoryRowData *row = m_model->page() ? m_model->page()->row(index.row()) : nullptr;
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // True only when the view itself has the keys, as on an Aux cell. Elsewhere the editor has
    // them and shows the focus itself.
    const bool focused = view && view->hasFocus() && view->currentIndex() == index;
    const QRect r = option.rect.adjusted(2, 2, -2, -3);
    painter->save();
    if (row) {
        switch (column) {
        case M::Aux: {
            // The box is only drawn, there is no check box widget behind it; its 16 pixels are
            // centred by stepping back 8 from the middle. Clicks are handled by the view's mouse
            // events.
            QStyleOptionButton box;
            box.rect = QRect(r.center() - QPoint(8, 8), QSize(16, 16));
            box.state = (row->isAux ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
            if (focused) {
                painter->setPen(QPen(kTeal, 2));
                painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 4, 4);
            }
            break;
        }
        case M::Delete:
            // The model takes the enabled flag away while the grid is read-only, and the icon goes
            // with it.
            if (index.flags().testFlag(Qt::ItemIsEnabled))
                painter->drawPixmap(QRect(r.center() - QPoint(9, 9), QSize(18, 18)),
                                    AppIcons::pixmap(AppIcons::Kind::Delete, 18, Qt::red,
                                                     painter->device()->devicePixelRatioF()));
            break;
        case M::RegLDisc:
        case M::RegBDisc:
        case M::PreLDisc:
        case M::PreBDisc: {
            // A row not sold loose has no loose discount, so both loose cells stay blank, without
            // hint, price or divider.
            if (!row->sellLoose && (column == M::RegLDisc || column == M::PreLDisc))
                break;
            const QString discount = index.data().toString();
            painter->setPen(discount.isEmpty() ? QColor(AppColors::grey) : QColor(Qt::black));
            painter->drawText(discountRect(option.rect), Qt::AlignCenter, discount.isEmpty() ? salesHint(column) : discount);
            painter->setPen(Qt::black);
            painter->drawText(priceRect(option.rect), Qt::AlignCenter, index.data(M::PriceRole).toString());
            // The divider separates the four sales cells from each other, so the last one has
            // none.
            if (column != M::PreBDisc) {
                painter->setPen(QPen(QColor(AppColors::grey), 0.5));
                painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            }
            break;
        }
        default: {
            // An open editor shows the text itself; some (the status choice) are see-through.
            if (view && view->indexWidget(index))
                break;
            QString text = index.data().toString();
            // The sign is painted only: the row keeps "12" while the cell shows "12%". The editor
            // and the calculation work with the bare number.
            if (column == M::Margin && !text.isEmpty())
                text += QLatin1Char('%');
            // S.No. and Pack carry no flags at all in the model, so they are named here; otherwise
            // they would look disabled in every row.
            painter->setPen(index.flags().testFlag(Qt::ItemIsEnabled) || column == M::SNo || column == M::Pack
                                ? QColor(Qt::black)
                                : QColor(AppColors::grey));
            const Qt::Alignment align = column == M::ItemName ? (Qt::AlignVCenter | Qt::AlignLeft) : Qt::AlignCenter;
            if (column == M::ItemName || column == M::Pack)
                painter->drawText(r, align | Qt::TextWordWrap, text);
            else
                painter->drawText(r, align, painter->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
            break;
        }
        }
        // Drawn after the content, so the red line lies over it in whatever column failed.
        if (index.data(M::FailedRole).toBool()) {
            painter->setPen(QPen(Qt::red, 2));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    // The row line is painted after the restore, so the pens set above do not reach it.
    painter->restore();
    paintRowLine(painter, option.rect);
}

// Picks the editor by column. The view's edit() refuses cells that are not flagged editable, so
// Aux, Pack and Delete need no branch here. A row that has left the page gets no editor.
QWidget *InventoryGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    const int column = index.column();
    const InventoryRowData *row = m_model->page() ? m_model->page()->row(index.row()) : nullptr;
    if (!row)
        return nullptr;
    // The section builds these, since the search boxes work with its timers and with the
    // suggestion lists of the page.
    if (column == M::ItemName || column == M::Supplier)
        return m_section->createSearchEditor(parent, index);
    if (column == M::Status) {
        auto *combo = new DropdownComboBox(parent);
        combo->setObjectName(QStringLiteral("statusChoice"));
        combo->addItems(row->statusOptions);
        const QPointer<InventoryGridSection> section(m_section);
        // activated comes from the user's choice alone. setEditorData() changes the index from
        // code, and with currentIndexChanged that would commit and jump to the next cell each time
        // the editor is filled.
        connect(combo, &QComboBox::activated, this, [this, combo, section] {
            // createEditor() is const but the signal is not, hence the cast.
            Q_EMIT const_cast<InventoryGridDelegate *>(this)->commitData(combo);
            // The choice made, the keys go on to the next cell a little later.
            QTimer::singleShot(50, section, [section] {
                if (section)
                    section->moveNext();
            });
        });
        return combo;
    }
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("cell_") + QString::number(column));
    field->setFrame(false);
    field->setFont(option.font);
    field->setAlignment(Qt::AlignCenter);
    if (M::isSalesColumn(column)) {
        field->setPlaceholderText(salesHint(column));
        field->setToolTip(salesTooltip(column, false));
    }
    // Digits only, and the empty text is allowed so a quantity can be cleared. A minus sign or a
    // decimal point is refused as it is typed.
    if (column == M::QtyBulk || column == M::QtyLoose)
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
    const bool decimal = isDecimalColumn(column);
    // textEdited reports typing and not setText(), so neither the shortened text set below nor a
    // text written by setEditorData() comes back here.
    connect(field, &QLineEdit::textEdited, this, [this, field, decimal](const QString &text) {
        if (decimal) {
            const QString limited = InventoryByExpiry::SalesDiscountEditor::limitDiscountText(text);
            if (limited != text) {
                // setText() would put the cursor at the end, so its place is kept. It is clipped
                // to the new length: a cursor at 6 goes to 5 when the text is cut to 5 characters.
                const int cursor = std::min(int(limited.size()), field->cursorPosition());
                field->setText(limited);
                field->setCursorPosition(cursor);
            }
        }
        // Committing at each keystroke is what keeps margin, prices and totals moving while the
        // user types.
        Q_EMIT const_cast<InventoryGridDelegate *>(this)->commitData(field);
    });
    return field;
}

// The view calls this for open editors too whenever the model reports changed data, so it runs
// after nearly each keystroke that was committed.
void InventoryGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A status that is not among the options leaves the choice as it stands.
        const int at = combo->findText(text);
        if (at >= 0 && combo->currentIndex() != at)
            combo->setCurrentIndex(at);
        return;
    }
    QLineEdit *field = qobject_cast<QLineEdit *>(editor);
    // A search box is not a line edit itself but holds one, so the text goes to its inner field.
    if (auto *search = qobject_cast<CommonSearchBase *>(editor))
        field = search->field();
    // Only a text a handler changed is written back, so the cursor stays.
    if (field && field->text() != text)
        field->setText(text);
}

void InventoryGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        text = combo->currentText();
    else if (auto *search = qobject_cast<CommonSearchBase *>(editor))
        text = search->field()->text();
    else if (auto *field = qobject_cast<QLineEdit *>(editor))
        text = field->text();
    else
        return;
    // The view also commits when an editor is left. Passing an unchanged item name on would count
    // as typing, and the row would forget its SKU.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text, Qt::EditRole);
}

void InventoryGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    // A sales editor covers the discount part only, so the price painted below it stays in view
    // and can be seen changing while the discount is typed.
    if (M::isSalesColumn(index.column()))
        editor->setGeometry(discountRect(option.rect));
    else
        editor->setGeometry(option.rect.adjusted(1, 4, -1, -5));
}

// The answer of handleKey() is passed on as it is: true ends the key here, false lets the editor
// have it. The base class is skipped for key presses, because its own handling of Tab, Enter and
// Escape would close the editor.
bool InventoryGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The grid, not the delegate, decides what Tab, Enter and Escape do.
        return m_section->handleKey(static_cast<QKeyEvent *>(event));
    }
    return InventoryByExpiry::InventoryCellDelegate::eventFilter(watched, event);
}

// ---- view ----

InventoryGridView::InventoryGridView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("addInventoryGrid"));
    // Making a cell current opens its editor, which is what lets the keyboard walk from editor to
    // editor without a key to start editing.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(true);
    setShowGrid(false);
    setWordWrap(true);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Rows cannot be dragged to another height; layoutColumns() sets the one height they share.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    // The column widths are worked out to fit the viewport, so there is normally nothing to scroll
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Runs while the view itself has the keys. The section's handler comes first, then Space on an Aux
// cell. The base class is not called, so its arrow movement and its search by typed letters stay
// out of the way.
void InventoryGridView::keyPressEvent(QKeyEvent *event)
{
    if (keyHandler && keyHandler(event))
        return;
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && !event->modifiers() && current.column() == M::Aux) {
        Q_EMIT auxToggled(current.row());
        return;
    }
    // Nothing else moves the current cell: the keys go on to the screen.
    event->ignore();
}

// Aux and Delete act on the release. The press only makes an Aux cell current and gives the view
// the keys; a press on Delete moves nothing, so the cell being edited stays current.
void InventoryGridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.column() == M::Aux || index.column() == M::Delete) {
        if (index.column() == M::Aux) {
            setFocus(Qt::MouseFocusReason);
            setCurrentIndex(index);
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// These two columns do not reach the base class, so its clicked signal is not sent for them. The
// enabled flag keeps a read-only grid from deleting while Aux still works.
void InventoryGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.column() == M::Aux || index.column() == M::Delete) {
        event->accept();
        if (event->button() == Qt::LeftButton && index.flags().testFlag(Qt::ItemIsEnabled))
            Q_EMIT(index.column() == M::Aux ? auxToggled(index.row()) : deletePressed(index.row()));
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// Swallowed so that the base class does not act on it. The second release still arrives, so a
// double click on Aux toggles it twice.
void InventoryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.column() == M::Aux || index.column() == M::Delete) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// The one gate for editors. The model's flags decide, so a read-only grid, the Aux column and
// loose cells a row does not have are refused in a single place, whether the mouse, the keyboard
// or code asks.
bool InventoryGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.flags().testFlag(Qt::ItemIsEditable))
        return false;
    return QTableView::edit(index, trigger, event);
}

// Returning true says the move has been dealt with, so Qt does not look for another widget either
// while the reset lasts.
bool InventoryGridView::focusNextPrevChild(bool next)
{
    // The item view turns this into a Tab key for its navigation; a hidden editor's
    // focus leaving during a reset must not walk the grid.
    if (m_resetting)
        return true;
    return QTableView::focusNextPrevChild(next);
}

// ---- section ----

InventoryGridSection::InventoryGridSection(AddInventoryModel *page, AddInventoryProvider *provider, QWidget *parent)
    : QWidget(parent), m_page(page), m_provider(provider)
{
    setObjectName(QStringLiteral("InventoryGrid"));
    setFocusPolicy(Qt::NoFocus);
    m_model = new InventoryGridModel(page, provider, this);
    m_view = new InventoryGridView(this);
    m_view->setModel(m_model);
    m_delegate = new InventoryGridDelegate(this, m_model, this);
    m_view->setItemDelegate(m_delegate);
    // The view's own keys and those of the editors, which come through the delegate, end in the
    // same handler.
    m_view->keyHandler = [this](QKeyEvent *event) { return handleKey(event); };
    // A refill of the rows (an item's batches arriving, a draft loading) drops the cell
    // editors; the keys would go to the window's next widget, so the cell that had them
    // gets them back.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, m_view, [this] {
        m_view->setResetting(true);
        QWidget *focus = QApplication::focusWidget();
        const bool hadKeys = focus && (focus == m_view || m_view->isAncestorOf(focus));
        m_cellBeforeReset.reset();
        // A cell still waiting for the focus wins over the one that has it, because that is where
        // the user was heading. If the focused widget belongs to no current cell, the last one
        // visited stands in.
        if (m_pendingFocus)
            m_cellBeforeReset = m_pendingFocus;
        else if (hadKeys)
            m_cellBeforeReset = currentCell() ? currentCell() : m_lastCell;
    });
    // Qt calls slots in the order of connection. This one is connected after setModel(), so the
    // view has done its own reset by the time the cell is asked for again.
    connect(m_model, &QAbstractItemModel::modelReset, m_view, [this] {
        m_view->setResetting(false);
            // Nothing remembered means the keys were outside the grid, and there they stay.
            if (!m_cellBeforeReset)
            return;
        InventoryGridCellRef cell = *m_cellBeforeReset;
        m_cellBeforeReset.reset();
        const int rows = m_model->rowCount();
        // With no rows left the view takes the keys, so they do not wander to another widget.
        if (rows <= 0) {
            m_view->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A shorter list keeps the column and takes its last row: row 7 becomes row 2 when three
        // rows are left.
        cell.row = std::min(cell.row, rows - 1);
        focusCellLater(cell);
    });

    buildHeader();

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("bottomBar"));
    m_bottom->setAutoFillBackground(true);
    QPalette grey = m_bottom->palette();
    grey.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    m_bottom->setPalette(grey);
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(8, 2, 8, 2);
    bottom->addStretch();
    m_errors = new ErrorIndicatorIcon(provider, m_bottom);
    m_summary = new QLabel(m_bottom);
    m_summary->setObjectName(QStringLiteral("gridSummary"));
    // refreshBottomBar() writes coloured spans into it.
    m_summary->setTextFormat(Qt::RichText);
    bottom->addWidget(m_errors);
    bottom->addWidget(m_summary);
    bottom->addSpacing(40);
    m_submit = new QPushButton(QStringLiteral("Submit"), m_bottom);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setFocusPolicy(Qt::StrongFocus);
    m_submit->setAutoDefault(false);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #769B64; border-radius: 6px;"
                                           " padding: 4px 18px; } QPushButton:focus { background: #34A0A4; }"));
    // Lets eventFilter() turn Tab on Submit into a jump back to the first row.
    m_submit->installEventFilter(this);
    // A child of the button and in no layout, so refreshBottomBar() has to place it.
    m_submitBusy = new BusySpinner(14, Qt::white, 2, m_submit);
    m_submitBusy->hide();
    bottom->addWidget(m_submit);
    bottom->addSpacing(12);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_bottom);

    m_itemTimer = new QTimer(this);
    m_itemTimer->setSingleShot(true);
    m_itemTimer->setInterval(kSearchDelayMs);
    connect(m_itemTimer, &QTimer::timeout, this, [this] {
        if (!m_page)
            return;
        const QPointer<InventoryGridSection> self(this);
        // Pointers and text go in as parameters because a coroutine keeps copies of those in its
        // frame. Captures would belong to this temporary lambda and be gone after the first
        // suspension.
        fireAndForget(
            [](QPointer<InventoryGridSection> self, QPointer<AddInventoryModel> page, QString text) -> QCoro::Task<void> {
                co_await AddInventoryItemSearch::startItemSearch(page, text, self.data());
                // The section may have been closed during the search. The box is asked to read its
                // options again because it fetched them when the key was pressed, before these
                // results were in the page.
                if (self && self->m_itemSearch)
                    self->m_itemSearch->reloadOptions();
            }(self, m_page, m_itemText),
            QStringLiteral("the add-inventory item search"));
    });
    m_supplierTimer = new QTimer(this);
    m_supplierTimer->setSingleShot(true);
    m_supplierTimer->setInterval(kSearchDelayMs);
    connect(m_supplierTimer, &QTimer::timeout, this, [this] {
        if (!m_page)
            return;
        // Suppliers are searched in the list the page already has, so the result is there at once
        // and nothing is awaited.
        m_page->supplierSearch = AddInventoryItemSearch::searchSuppliers(m_page->availableSuppliersList, m_supplierText);
        if (m_supplierSearch)
            m_supplierSearch->reloadOptions();
    });

    connect(m_view, &InventoryGridView::auxToggled, this, [this](int row) {
        const QModelIndex index = m_model->index(row, M::Aux);
        // The check state reads as 2 when checked and 0 when not, so the negation turns 2 into
        // false and 0 into true. It is sent as an edit because the model takes a plain bool there.
        m_model->setData(index, !index.data(Qt::CheckStateRole).toInt(), Qt::EditRole);
    });
    connect(m_view, &InventoryGridView::deletePressed, this, [this](int row) { deleteRow(row, false); });
    // Only a click opens the picker. A date cell reached by keyboard gets its line editor, in
    // which the date can be typed.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (M::isDateColumn(index.column()))
            fireAndForget(pickDate(index.row(), index.column()), QStringLiteral("the add-inventory date picker"));
    });
    // An edit needs new totals only, so it refreshes the bottom bar without comparing all rows as
    // follow() does.
    connect(m_model, &InventoryGridModel::rowEdited, this, &InventoryGridSection::refreshBottomBar);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { fireAndForget([](QPointer<InventoryGridSection> self) -> QCoro::Task<void> {
                                       if (self)
                                           co_await self->submit(false);
                                   }(this),
                                   QStringLiteral("the add-inventory submission")); });
    // Listens to the whole application, since the editors that take the focus come and go.
    connect(qApp, &QApplication::focusChanged, this, &InventoryGridSection::trackFocus);
    if (m_page) {
        connect(m_page, &ChangeNotifier::changed, this, &InventoryGridSection::follow);
        // The form's checks, which validation runs before the row rules.
        const QPointer<InventoryGridSection> self(this);
        m_page->setFormChecks(this, [self]() {
            // Without a grid or page nothing can be confirmed, so the check counts as failed.
            if (!self || !self->m_page)
                return false;
            QList<InventoryGridCellRef> failed;
            const bool passed = runGridFieldChecks(
                *self->m_page,
                [self](const QString &message) {
                    if (self->m_provider)
                        self->m_provider->addValidationError(message);
                },
                &failed);
            // Set after a passed run as well, which wipes the red lines of the run before.
            self->m_model->setFailedCells(failed);
            return passed;
        });
    }
    if (m_provider)
        connect(m_provider, &ChangeNotifier::changed, this, &InventoryGridSection::follow);
    // Brings the header, the read-only state and the bottom bar in line with the page before the
    // first change is announced.
    follow();
}

InventoryGridSection::~InventoryGridSection()
{
    m_itemTimer->stop();
    m_supplierTimer->stop();
    // The page's form checks go with this grid: the page holds the form by a guarded pointer.
}

AddInventoryModel *InventoryGridSection::page() const
{
    return m_page;
}

AddInventoryProvider *InventoryGridSection::provider() const
{
    return m_provider;
}

// Builds one header cell per title and adds them to m_headerCells in the order of the titles.
// layoutColumns() reads kHeaderWeights by the same position, so a title added or moved needs its
// weight added or moved too.
void InventoryGridSection::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("gridHeader"));
    m_header->setAutoFillBackground(true);
    QPalette grey = m_header->palette();
    grey.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    m_header->setPalette(grey);
    auto *line = new QHBoxLayout(m_header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    const QStringList titles = addInventoryItemHeaders();
    for (const QString &title : titles) {
        auto *cell = new QWidget(m_header);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(0);
        auto *label = new QLabel(title, cell);
        label->setFont(bold);
        label->setAlignment(title == QLatin1String("Item Name") ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
        column->addWidget(label);
        // Titles are recognised by their text. follow() uses m_auxHeader without a null check, so
        // the titles must contain "Aux".
        if (title == QLatin1String("Aux")) {
            m_auxHeader = new QCheckBox(cell);
            m_auxHeader->setObjectName(QStringLiteral("auxAll"));
            m_auxHeader->setFocusPolicy(Qt::NoFocus);
            column->addWidget(m_auxHeader, 0, Qt::AlignHCenter);
            // clicked is sent for the user's click and not for setChecked(), so follow() can set
            // the box without changing the rows.
            connect(m_auxHeader, &QCheckBox::clicked, this, [this](bool value) {
                if (!m_page)
                    return;
                AddInventoryControllers::onSelectParentAuxBox(*m_page, value);
                m_page->allRowsAux = value;
                // The rows were changed behind the model's back, so it has to redraw them.
                m_model->follow();
            });
        } else if (title == QLatin1String("Quantity")) {
            auto *parts = new QLabel(QStringLiteral("Bulk  |  Loose"), cell);
            parts->setAlignment(Qt::AlignCenter);
            column->addWidget(parts);
        }
        // Remembered so that layoutColumns() can hide the title together with the discount
        // columns.
        if (title.startsWith(QLatin1String("Sales")))
            m_salesHeader = cell;
        line->addWidget(cell);
        m_headerCells.append(cell);
    }
    auto *gap = new QWidget(m_header); // above the delete buttons
    line->addWidget(gap);
    m_headerCells.append(gap);
}

// Derives all sizes from the section's own. At a height of 500 the rows get 40 pixels (8 percent,
// at least 34), the header 40 and the bottom bar 34, because 6 percent would be just 30.
void InventoryGridSection::layoutColumns()
{
    const bool discounts = m_model->showsDiscounts();
    const int height = std::max(1, this->height());
    const int lineHeight = std::max(34, int(height * 0.08));
    m_view->verticalHeader()->setDefaultSectionSize(lineHeight);
    m_header->setFixedHeight(std::max(40, int(height * 0.08)));
    m_bottom->setFixedHeight(std::max(34, int(height * 0.06)));
    // Before the first layout the viewport may be very narrow; the lower bound keeps the columns
    // from collapsing.
    const int width = std::max(600, m_view->viewport()->width());
    // Hidden columns are left out of the sum, so the others share their space. At a width of 1410
    // the item name, weight 20, gets about 200 pixels with discounts shown (sum 141) and about 229
    // without them (sum 123).
    double rowSum = 0;
    for (int c = 0; c < M::ColumnCount; ++c)
        if (discounts || !M::isSalesColumn(c))
            rowSum += kRowWeights[c];
    for (int c = 0; c < M::ColumnCount; ++c) {
        const bool shown = discounts || !M::isSalesColumn(c);
        m_view->setColumnHidden(c, !shown);
        // Fractions are cut off and not rounded up, so the columns together do not grow wider than
        // the width they share.
        if (shown)
            m_view->setColumnWidth(c, int(width * kRowWeights[c] / rowSum));
    }
    // The header is measured in the same way with its own weights, where quantity and sales are
    // one cell each.
    double headerSum = 0;
    for (int i = 0; i < m_headerCells.size(); ++i)
        if (discounts || m_headerCells.at(i) != m_salesHeader)
            headerSum += kHeaderWeights[i];
    for (int i = 0; i < m_headerCells.size(); ++i) {
        const bool shown = discounts || m_headerCells.at(i) != m_salesHeader;
        m_headerCells.at(i)->setVisible(shown);
        if (shown)
            m_headerCells.at(i)->setFixedWidth(int(width * kHeaderWeights[i] / headerSum));
    }
}

void InventoryGridSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

// Measured again because the discount setting may have changed while the section was hidden.
void InventoryGridSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutColumns();
}

// Answers a change of the page or the provider. The model is brought up to date first, since the
// cell indexes and the read-only test below rely on it.
void InventoryGridSection::follow()
{
    m_model->follow();
    const bool readOnly = m_model->isReadOnly();
    // Acts only at the moment the grid turns read-only. Without the remembered state a later
    // notification would pull the current cell back to Aux again.
    if (readOnly && !m_wasReadOnly) {
        // The open editor goes: only the Aux boxes take input now.
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid() && current.column() != M::Aux)
            m_view->setCurrentIndex(m_model->index(current.row(), M::Aux));
    }
    m_wasReadOnly = readOnly;
    if (m_page && m_auxHeader->isChecked() != m_page->allRowsAux)
        m_auxHeader->setChecked(m_page->allRowsAux);
    refreshBottomBar();
}

// Four rows with the empty one at the end and totals of 5 and 2 read "3 Items having 5|2
// Inventory". It also sets the state of the Submit button, so it must run when the provider
// changes, not only after edits.
void InventoryGridSection::refreshBottomBar()
{
    if (!m_page)
        return;
    const QString brown = QColor(AppColors::brown).name();
    m_summary->setText(QStringLiteral("<span style=\"color:%1\">%2</span> Items having "
                                      "<span style=\"color:%1\">%3|%4</span> Inventory")
                           .arg(brown)
                           .arg(std::max(0, m_page->rowCount() - 1))
                           .arg(m_page->totalQuantityBulk)
                           .arg(m_page->totalQuantityLoose));
    const bool draftSaved = m_provider && m_provider->isDraftSaved();
    const bool loading = m_provider && m_provider->isSubmitLoading();
    m_submit->setVisible(!draftSaved);
    // The label is emptied while loading so that it does not show through under the spinner.
    m_submit->setText(loading ? QString() : QStringLiteral("Submit"));
    m_submitBusy->setVisible(loading);
    if (loading)
        m_submitBusy->move((m_submit->width() - m_submitBusy->width()) / 2,
                           (m_submit->height() - m_submitBusy->height()) / 2);
}

// The current column decides, not the pointers: m_itemSearch and m_supplierSearch may still refer
// to the box of a cell visited earlier.
CommonSearchBase *InventoryGridSection::openSearch() const
{
    const QModelIndex current = m_view->currentIndex();
    if (current.column() == M::ItemName)
        return m_itemSearch;
    if (current.column() == M::Supplier)
        return m_supplierSearch;
    return nullptr;
}

// Row numbers shift when rows are removed while keys stay, so anything that waited finds its row
// again through this. A negative result means the row or the page is gone.
int InventoryGridSection::rowOfKey(quint64 key) const
{
    return m_page ? m_page->indexOfKey(key) : -1;
}

// ---- navigation ----

InventoryGridNavigation InventoryGridSection::navigation() const
{
    // An empty navigation is what the move methods take as nothing to do.
    if (!m_page)
        return {};
    return InventoryGridNavigation(buildVisibleCellRefs(*m_page, m_model->isReadOnly(), m_model->showsDiscounts()));
}

InventoryGridNavigation InventoryGridSection::navigationAround(const std::optional<InventoryGridCellRef> &current) const
{
    if (!m_page)
        return {};
    // A move goes one row at most, so three rows are enough: from row 5 the cells of rows 4 to 6
    // are listed. With no current cell the range is clipped to rows 0 and 1, and the first cell
    // listed is Aux of the first row.
    const int row = current ? current->row : 0;
    return InventoryGridNavigation(buildVisibleCellRefs(*m_page, m_model->isReadOnly(), m_model->showsDiscounts(),
                                                        row - 1, row + 1));
}

// The cell that has the keys, not merely the view's current index: the focus must be on the view
// or inside it. Nothing comes back for a column without navigation or a cell the row does not
// have.
std::optional<InventoryGridCellRef> InventoryGridSection::currentCell() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != m_view && !m_view->isAncestorOf(focus)))
        return std::nullopt;
    const QModelIndex current = m_view->currentIndex();
    const auto col = M::navColumnOf(current.column());
    if (!col || !m_model->hasCell(current.row(), *col))
        return std::nullopt;
    return InventoryGridCellRef{current.row(), *col};
}

// Scrolls to the cell, makes it current and returns the widget that should take the keys. Null
// means there is none, either because the row lacks the cell or because no editor could be opened
// yet; focusCellNow() tries again in that case.
QWidget *InventoryGridSection::bindCell(const InventoryGridCellRef &cell)
{
    const QModelIndex index = m_model->index(cell.row, M::columnOf(cell.col));
    if (!index.isValid() || !m_model->hasCell(cell.row, cell.col))
        return nullptr;
    m_view->scrollTo(index);
    // This normally opens the editor by itself through the CurrentChanged trigger. The edit() call
    // further down covers a cell that was already current but had lost its editor.
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
    // Aux has no editor, so the view itself takes the keys and the delegate paints the frame.
    if (cell.col == C::aux)
        return m_view;
    if (!index.flags().testFlag(Qt::ItemIsEditable))
        return nullptr;
    if (!m_view->indexWidget(index))
        m_view->edit(index);
    QWidget *editor = m_view->indexWidget(index);
    if (auto *search = qobject_cast<CommonSearchBase *>(editor))
        return search->field();
    return editor;
}

// Asks for the focus to go to a cell once the event loop has run. The cell being left gives up the
// keys at once, so that a key pressed in between does not land in it.
void InventoryGridSection::focusCellLater(const InventoryGridCellRef &cell, int delayMs)
{
    if (QWidget *focus = QApplication::focusWidget())
        if (focus == m_view || m_view->isAncestorOf(focus))
            focus->clearFocus();
    // Only the latest request moves the keys; an older one still retrying gives up.
    const quint64 request = ++m_focusRequest;
    // Kept for a reset that comes before the timer: the reset handler takes this cell over and
    // asks for it again.
    m_pendingFocus = cell;
    const QPointer<InventoryGridSection> self(this);
    QTimer::singleShot(delayMs, this, [self, cell, request] {
        if (self)
            self->focusCellNow(cell, request, 0);
    });
}

// One try at a requested cell, followed by a timer for the next if it fails. Ten tries lie 10 ms
// apart, so a cell has about 90 ms to show its editor.
void InventoryGridSection::focusCellNow(const InventoryGridCellRef &cell, quint64 request, int attempt)
{
    if (request != m_focusRequest)
        return;
    // A cell of a row that was just added or refilled shows its editor a turn or two
    // later; until then the keys stay with the grid, never with the next widget of the
    // window (the top bar, the store switcher).
    constexpr int kAttempts = 10;
    QWidget *w = bindCell(cell);
    if (w && FocusHelper::canTakeFocus(w)) {
        m_pendingFocus.reset();
        // With the Tab reason a line edit selects its whole text, so the next key typed replaces
        // it.
        if (!w->hasFocus())
            w->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!m_view->hasFocus() && isVisible())
        m_view->setFocus(Qt::OtherFocusReason);
    // The request is dropped here, and a visible grid keeps the keys in the view instead of a
    // cell.
    if (attempt + 1 >= kAttempts) {
        m_pendingFocus.reset();
        return;
    }
    const QPointer<InventoryGridSection> self(this);
    QTimer::singleShot(10, this, [self, cell, request, attempt] {
        if (self)
            self->focusCellNow(cell, request, attempt + 1);
    });
}

// Goes one cell on, crossing into the next row after the last column. The last cell of the last
// row stays where it is, with no jump back to the start, and without a current cell the walk
// begins at the first.
void InventoryGridSection::moveNext()
{
    const auto current = currentCell();
    const InventoryGridNavigation nav = navigationAround(current);
    if (nav.isEmpty())
        return;
    if (!current) {
        focusCellLater(nav.cells().front());
        return;
    }
    const int at = nav.indexOf(current->row, current->col);
    if (at >= 0 && at + 1 < int(nav.cells().size()))
        focusCellLater(nav.cells()[size_t(at + 1)]);
}

// The mirror of moveNext(): from the first column it goes to the last cell of the row above, and
// the very first cell stays put.
void InventoryGridSection::movePrevious()
{
    const auto current = currentCell();
    const InventoryGridNavigation nav = navigationAround(current);
    if (nav.isEmpty())
        return;
    if (!current) {
        focusCellLater(nav.cells().front());
        return;
    }
    const int at = nav.indexOf(current->row, current->col);
    if (at > 0)
        focusCellLater(nav.cells()[size_t(at - 1)]);
}

void InventoryGridSection::moveVertical(bool down)
{
    const auto current = currentCell();
    // The neighbouring rows are listed whole, so the target is looked up by row and column and not
    // by counting cells, whose number differs between rows with and without loose ones.
    const InventoryGridNavigation nav = navigationAround(current);
    if (nav.isEmpty())
        return;
    if (!current) {
        focusCellLater(nav.cells().front());
        return;
    }
    // The same column of the row below or above; a row without that cell stops the move.
    const int target = nav.indexOf(current->row + (down ? 1 : -1), current->col);
    if (target >= 0)
        focusCellLater(nav.cells()[size_t(target)]);
}

// True means the key is used up, false leaves it to the widget that has it. The order of the tests
// is part of the behaviour: an open suggestion list comes first, then the grid's shortcuts, then
// the screen's keys, and movement last.
bool InventoryGridSection::handleKey(QKeyEvent *event)
{
    // Repeats of a held key are not acted on, so holding Shift+Enter sends one submission and
    // holding Tab does not race through the cells.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const int key = event->key();
    // Without this the Enter of the number pad would carry a modifier and fail the test for a
    // plain key below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    const std::optional<InventoryGridCellRef> current = currentCell();
    const bool inSearch = current && (current->col == C::itemName || current->col == C::supplier);
    // The search box's list takes its own keys first: the highlight and the choice.
    if (inSearch && !mods && (key == Qt::Key_Up || key == Qt::Key_Down || enter))
        if (CommonSearchBase *search = openSearch(); search && search->isListShown())
            return false;
    if (ctrl && key == Qt::Key_S) {
        fireAndForget(saveDraft(), QStringLiteral("saving the add-inventory draft"));
        return true;
    }
    // Tested before the plain Enter further down, which does not look at Shift and would just move
    // on.
    if (shift && !ctrl && enter) {
        fireAndForget([](QPointer<InventoryGridSection> self) -> QCoro::Task<void> {
            if (self)
                co_await self->submit(true);
        }(this),
                      QStringLiteral("the add-inventory submission"));
        return true;
    }
    if (ctrl && key == Qt::Key_R) {
        refresh();
        return true;
    }
    // Taken even when no cell is current, so that a field does not read Shift+Delete as its own
    // shortcut for cutting.
    if (shift && key == Qt::Key_Delete) {
        if (current)
            deleteRow(current->row, true);
        return true;
    }
    // The screen can override the movement keys that follow but not the shortcuts above.
    if (m_screenKeys && m_screenKeys(event))
        return true;
    // The other Ctrl combinations, such as copy and paste, belong to the field.
    if (ctrl)
        return false;
    if (key == Qt::Key_Tab && !shift) {
        moveNext();
        return true;
    }
    // Qt usually reports Shift+Tab as a key of its own, Backtab; the second form covers a Tab that
    // arrives with Shift set.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
        movePrevious();
        return true;
    }
    if (enter) {
        // The search box handles Enter itself, and choosing an entry moves the focus on from
        // there.
        if (inSearch)
            return false;
        moveNext();
        return true;
    }
    // All four arrows leave the cell. Left and Right do not move the cursor inside a field, and Up
    // and Down do not change the status choice.
    if (arrow) {
        if (key == Qt::Key_Right)
            moveNext();
        else if (key == Qt::Key_Left)
            movePrevious();
        else
            moveVertical(key == Qt::Key_Down);
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (inSearch)
            return false;
        escape();
        return true;
    }
    return false;
}

// Leaves the screen if the nearest Navigator above the grid has something to go back to. Otherwise
// the keys stay in place: the focused widget gets them again, or the last cell if nothing had
// them.
void InventoryGridSection::escape()
{
    QPointer<QWidget> focused = QApplication::focusWidget();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w)) {
            if (navigator->canPop()) {
                navigator->pop();
                return;
            }
            // Only the nearest Navigator is asked; one further out is left alone.
            break;
        }
    }
    if (focused) {
        focused->clearFocus();
        FocusHelper::requestFocusSafely(focused);
    } else if (m_lastCell) {
        focusCellLater(*m_lastCell);
    }
}

void InventoryGridSection::trackFocus(QWidget *, QWidget *now)
{
    // A focus that leaves the grid keeps m_lastCell as it was, and escape() and the reset handler
    // count on that.
    if (!now || (now != m_view && !m_view->isAncestorOf(now)))
        return;
    const auto cell = currentCell();
    if (cell)
        m_lastCell = cell;
    // A cell given the keys by anyone else ends a request still waiting for its cell.
    if (now != m_view && m_pendingFocus && cell != m_pendingFocus) {
            m_pendingFocus.reset();
        // The new number makes the timer of the old request give up when it fires. The view taking
        // the keys is not counted above, because focusCellNow() parks them there itself while it
        // waits.
        ++m_focusRequest;
    }
}

// Watches the Submit button and the inner fields of the search boxes.
bool InventoryGridSection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_submit) {
        // Tab on Submit goes back to the first row's item cell.
        if (key->key() == Qt::Key_Tab && !key->modifiers() && m_page && m_page->rowCount() > 0) {
            focusCellLater({0, C::itemName});
            return true;
        }
        // The button handles its other keys itself, among them Space to press it.
        return false;
    }
    // The search cells' fields: their own filter sees the keys after the grid's.
    return handleKey(key);
}

// ---- actions ----

QCoro::Task<bool> InventoryGridSection::submit(bool byKey)
{
    // Both are guarded because the screen may be closed while the submission is under way.
    const QPointer<InventoryGridSection> self(this);
    const QPointer<AddInventoryProvider> provider(m_provider);
    // A second click or Shift+Enter during a running submission ends here.
    if (!provider || provider->isSubmitLoading())
        co_return false;
    // Cleared before the run, so the errors read after it belong to this attempt.
    provider->clearValidationErrors();
    const bool done = co_await AddInventorySubmission::submit(provider, this);
    // The result is still handed on when the grid is gone; only the steps that need it are left
    // out.
    if (!self || !provider)
        co_return done;
    if (!done && provider->hasErrors()) {
        if (!byKey)
            Logger::writeLog(QStringLiteral("INVENTORY  | ") + QStringLiteral(" errors ")
                             + provider->getErrors().join(QStringLiteral(", ")));
        co_return false;
    }
    // Someone working by keyboard can type the next item at once. After a click the focus is left
    // where it is.
    if (done && byKey)
        focusOnFirstEmptyRow();
    co_return done;
}

QCoro::Task<void> InventoryGridSection::saveDraft()
{
    const QPointer<InventoryGridSection> self(this);
    const QPointer<AddInventoryProvider> provider(m_provider);
    // One save at a time: a second Ctrl+S while one runs sends nothing.
    if (!provider || provider->isSearchLoading())
        co_return;
    // Nothing is awaited between the test above and this line, so two calls cannot both get past
    // the test.
    provider->setIsSearchLoading(true);
    bool saved = false;
    // A failure is caught here so that the flag is reset below. Left set, it would turn away later
    // attempts to save.
    try {
        saved = co_await AddInventoryDrafts::saveInventoryDraft(m_page, provider, this);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("INVENTORY  |  saving the draft failed: ") + QString::fromUtf8(error.what()));
    }
    if (provider)
        provider->setIsSearchLoading(false);
    // The hook is optional, and after a failed save the keys stay in the cell.
    if (saved && self && self->m_focusDraftButton)
        self->m_focusDraftButton();
}

void InventoryGridSection::refresh()
{
    // A file's rows coming in are not thrown away from the grid.
    if (!m_page || m_page->isExcelUploaded)
        return;
    if (m_provider)
        m_provider->refreshInventory();
    AddInventorySubmission::clearAddInventoryPage(*m_page);
}

// Turns away a read-only grid or an unknown row silently, and the only row or an empty one with a
// warning. byKey changes just the wording of a warning and where the focus goes if no row is left.
void InventoryGridSection::deleteRow(int row, bool byKey)
{
    if (!m_page || m_model->isReadOnly() || row < 0 || row >= m_page->rowCount())
        return;
    // Keeps at least one row in the grid to type into.
    if (m_page->rowCount() == 1) {
        showWarningFlashBar(this, QStringLiteral("At least one item is required"));
        return;
    }
    // A row is empty only without a SKU and without an item text: a file's row that no SKU
    // matched shows its name and quantities and can go like any other.
    const InventoryRowData &target = m_page->itemsList().at(row);
    // target refers into the page's list, so it may be read only up to the removal below.
    if (target.skuID.isEmpty() && target.itemName.trimmed().isEmpty()) {
        showWarningFlashBar(this, byKey ? QStringLiteral("Can not delete an empty row")
                                        : QStringLiteral("Cannot delete an empty row"));
        return;
    }
    m_model->removeRowAt(row);
    const QPointer<InventoryGridSection> self(this);
    QTimer::singleShot(100, this, [self, row, byKey] {
        if (!self || !self->m_page)
            return;
        // Counted again, as the rows may have changed in the meantime. Deleting row 1 leads to the
        // row that moved up into its place; deleting row 4 of rows 0 to 4 leaves four, and row 3
        // gets the focus.
        const int count = self->m_page->rowCount();
        if (count == 0) {
            if (byKey)
                FocusHelper::requestFocusSafely(self->m_submit);
            return;
        }
        if (QWidget *w = self->bindCell({std::min(row, count - 1), C::itemName}))
            FocusHelper::requestFocusSafely(w);
    });
}

void InventoryGridSection::focusOnFirstEmptyRow()
{
    Logger::writeLog(kAddTag + QStringLiteral("Moving focus to first empty row after submit"), true);
    if (!m_page || m_page->rowCount() == 0) {
        Logger::writeLog(kAddTag + QStringLiteral("No items in grid to focus on after submit"), true);
        return;
    }
    // A negative answer, when no row is without a SKU, falls back to the first row.
    const int row = std::max(0, m_page->firstRowWithoutSku());
    // The fresh row's cell is bound on the next turn, once the reset table shows it.
    const QPointer<InventoryGridSection> self(this);
    QTimer::singleShot(0, this, [self, row] {
        if (!self)
            return;
        // A single try without the retries of focusCellLater(); if the cell cannot take the keys
        // this is only logged.
        QWidget *w = self->bindCell({row, C::itemName});
        if (w && FocusHelper::canTakeFocus(w)) {
            w->setFocus(Qt::OtherFocusReason);
            Logger::writeLog(kAddTag + QStringLiteral("Focus moved to first empty row after submit (index: ")
                                 + QString::number(row) + QLatin1Char(')'),
                             true);
        } else {
            Logger::writeLog(kAddTag + QStringLiteral("Cannot request focus on row ") + QString::number(row)
                                 + QStringLiteral(" after submit"),
                             true);
        }
    });
}

// ---- item and supplier cells ----

QWidget *InventoryGridSection::createSearchEditor(QWidget *parent, const QModelIndex &index)
{
    // The boxes are made anew for a cell each time it is opened, and m_itemSearch or
    // m_supplierSearch then points to the latest one.
    const InventoryRowData *row = m_page ? m_page->row(index.row()) : nullptr;
    if (!row)
        return nullptr;
    // The callbacks below run later, when rows may have been removed or added, so they carry the
    // key and not the row number.
    const quint64 key = row->rowKey;
    const QPointer<InventoryGridSection> self(this);
    const QPointer<AddInventoryModel> page(m_page);
    CommonSearchBase *box = nullptr;
    if (index.column() == M::ItemName) {
        auto *search = new CommonSearch<InventoryItemSearchModel>(
            [page](QString text) -> QCoro::Task<QList<InventoryItemSearchModel>> {
                // No search happens here: the box gets what the page holds now. The typing timer
                // fills that list later and has the box ask again.
                if (!page || text.isEmpty())
                    co_return QList<InventoryItemSearchModel>();
                // A copy: QCoro's return moves from what it is given.
                QList<InventoryItemSearchModel> copy = page->inventoryItemSearchList;
                co_return copy;
            },
            [](const InventoryItemSearchModel &item) { return item.medicineName; },
            [self, key](const InventoryItemSearchModel &item) {
                if (self)
                    self->itemChosen(key, item);
            },
            ownCreateNewItem(), {}, {}, parent);
        search->setObjectName(QStringLiteral("itemSearch"));
        m_itemSearch = search;
        box = search;
        connect(search->field(), &QLineEdit::textEdited, this, [self, key, search](const QString &text) {
            if (!self)
                return;
            // Committed first, so the row already has the new text, and has forgotten its old SKU,
            // before a search is planned.
            Q_EMIT self->m_delegate->commitData(search);
            self->itemTextEdited(key, text);
        });
    } else {
        auto *search = new CommonSearch<InventorySupplierSearchModel>(
            [page](QString text) -> QCoro::Task<QList<InventorySupplierSearchModel>> {
                if (!page || text.isEmpty())
                    co_return QList<InventorySupplierSearchModel>();
                QList<InventorySupplierSearchModel> copy = page->supplierSearch;
                co_return copy;
            },
            [](const InventorySupplierSearchModel &supplier) { return supplier.entityName; },
            [self, key](const InventorySupplierSearchModel &supplier) {
                if (self)
                    self->supplierChosen(key, supplier);
            },
            ownCreateNewSupplier(), {},
            [self](QWidget *context, CommonSearch<InventorySupplierSearchModel>::ChooseFn choose,
                   QList<InventorySupplierSearchModel> options) -> QWidget * {
                // The cast relies on the box handing itself over as the context. It gives access
                // to the field the list belongs to and to the highlighted position.
                auto *box = static_cast<CommonSearchBase *>(context);
                return CommonSearch<InventorySupplierSearchModel>::buildAdaptiveOptionsView(
                    box->field(), box->highlightedIndex(),
                    [](int, const InventorySupplierSearchModel &supplier, bool highlighted,
                       CommonSearch<InventorySupplierSearchModel>::ChooseFn chooseOne) -> QWidget * {
                        auto *line = new QWidget;
                        line->setAutoFillBackground(true);
                        QPalette palette = line->palette();
                        palette.setColor(QPalette::Window, highlighted ? line->palette().color(QPalette::Highlight)
                                                                       : QColor(Qt::white));
                        line->setPalette(palette);
                        auto *layout = new QHBoxLayout(line);
                        layout->setContentsMargins(8, 2, 8, 2);
                        auto *left = new QVBoxLayout;
                        left->setSpacing(0);
                        left->addWidget(supplierLine(supplier.entityName, true, Qt::black, line));
                        // Address and GST get a label only when there is something to show, so a
                        // supplier without an address takes a single line.
                        if (!supplier.supplierAddress().isEmpty())
                            left->addWidget(supplierLine(supplier.supplierAddress(), false, Qt::gray, line));
                        layout->addLayout(left, 1);
                        if (!supplier.gst.isEmpty())
                            layout->addWidget(supplierLine(supplier.gst, false, Qt::gray, line));
                        line->setProperty("supplierID", supplier.supplierID);
                        line->setCursor(Qt::PointingHandCursor);
                        // A press, not a release, chooses the line.
                        class Press : public QObject {
                        public:
                            Press(std::function<void()> action, QObject *parent)
                                : QObject(parent), m_action(std::move(action))
                            {
                            }
                            // Everything but a mouse press goes on to the line untouched; the
                            // press is used up here.
                            bool eventFilter(QObject *, QEvent *event) override
                            {
                                if (event->type() != QEvent::MouseButtonPress)
                                    return false;
                                m_action();
                                return true;
                            }

                        private:
                            std::function<void()> m_action;
                        };
                        // The supplier is captured by copy, since the reference ends with this
                        // call while the line lives on. The filter is a child of the line and is
                        // deleted with it.
                        line->installEventFilter(new Press([chooseOne, supplier] { chooseOne(supplier); }, line));
                        return line;
                    },
                    std::move(choose), std::move(options), 0, box);
            },
            parent);
        search->setObjectName(QStringLiteral("supplierSearch"));
        m_supplierSearch = search;
        box = search;
        connect(search->field(), &QLineEdit::textEdited, this, [self, key, search](const QString &text) {
            if (!self)
                return;
            // As with the items, the row has the text before the search is planned.
            Q_EMIT self->m_delegate->commitData(search);
            self->supplierTextEdited(key, text);
        });
    }
    box->field()->setFrame(false);
    // The grid sees the field's keys before the box does; it leaves the box the list's own.
    box->field()->installEventFilter(this);
    // The box belongs to the parent the view passed in; the section keeps no ownership.
    return box;
}

void InventoryGridSection::itemTextEdited(quint64, const QString &text)
{
    if (text.isEmpty()) {
        // Stopping the timer matters as much as clearing the list: a search still waiting would
        // fill it again for a text that is gone.
        m_itemTimer->stop();
        if (m_page)
            m_page->inventoryItemSearchList.clear();
        return;
    }
    // One character alone starts no search.
    if (text.size() < 2)
        return;
    // The timer reads this when it fires. Typing "pa" and 300 ms later "par" gives one search, for
    // "par", 800 ms after the first.
    m_itemText = text;
    m_itemTimer->start();
}

// Starts filling the row and does not wait for the end. The focus goes on to the purchase date
// straight away, and if a reset follows when data arrives, the reset handler brings the focus
// back.
void InventoryGridSection::itemChosen(quint64 rowKey, const InventoryItemSearchModel &suggestion)
{
    if (!m_page)
        return;
    // A search still waiting would refill the list that is cleared below.
    m_itemTimer->stop();
    fireAndForget(AddInventoryItemSearch::onSelectItemController(m_page, rowKey, suggestion, this),
                  QStringLiteral("choosing an add-inventory item"));
    Logger::writeLog(QStringLiteral("INVENTORY  |  selected the search option"));
    // Checked again because the call above has already run part of its work.
    if (m_page)
        m_page->inventoryItemSearchList.clear();
    // Looked up after the choice was started, in case it changed the list. If the row has gone,
    // the focus stays where it is.
    const int row = rowOfKey(rowKey);
    if (row >= 0)
        focusCellLater({row, C::purchaseDate});
}

// Unlike the items, suppliers are searched from the first character, since only a list in memory
// is read.
void InventoryGridSection::supplierTextEdited(quint64, const QString &text)
{
    if (text.isEmpty()) {
        m_supplierTimer->stop();
        return;
    }
    m_supplierText = text;
    m_supplierTimer->start();
}

void InventoryGridSection::supplierChosen(quint64 rowKey, const InventorySupplierSearchModel &supplier)
{
    const int row = rowOfKey(rowKey);
    if (!m_page || row < 0)
        return;
    m_supplierTimer->stop();
    AddInventoryItemSearch::onSelectSupplier(supplier, *m_page->row(row));
    // The supplier was written straight into the page's row and not through setData(), so the
    // table has to be told to redraw.
    m_model->follow();
    // Goes to the cell after the supplier, as moveNext() would.
    focusCellLater({row, C::batch});
}

// Returns the first and last day the picker offers. The expiry of a row marked expired runs from
// the start of 2000 to yesterday: on 10 May the last day is 9 May. Any other expiry starts today.
std::pair<QDate, QDate> InventoryGridSection::pickerRange(bool expiryCell, bool expiredRow)
{
    const QDateTime now = CalculationClock::now();
    if (expiryCell && expiredRow)
        return {QDate(2000, 1, 1), now.addSecs(-24 * 3600).date()};
    // A batch's expiry lies ahead; purchases and manufacture lie behind as well.
    return {expiryCell ? now.date() : DateSelection::defaultFirstDate(), DateSelection::defaultFinalDate()};
}

QCoro::Task<void> InventoryGridSection::pickDate(int row, int column)
{
    const QPointer<InventoryGridSection> self(this);
    if (!m_page || m_model->isReadOnly() || !m_page->row(row))
        co_return;
    // The key is noted before the dialog opens, as the rows may shift while it is up.
    const quint64 key = m_page->row(row)->rowKey;
    const bool expiry = column == M::Expiry;
    const auto [first, last] = pickerRange(expiry, m_page->row(row)->status == QLatin1String("Expired"));
    // The last day is passed before the first here, the reverse of the order pickerRange()
    // returns.
    const std::optional<QString> picked = co_await getSelectedDate(this, last, first, QApplication::focusWidget());
    // Without a picked date the cell keeps its text.
    if (!self || !picked || !self->m_page)
        co_return;
    const int now = self->rowOfKey(key);
    if (now < 0)
        co_return;
    // Written through the model, so the expiry calculation runs, and a grid that turned read-only
    // while the dialog was open refuses the date.
    self->m_model->setData(self->m_model->index(now, column), *picked, Qt::EditRole);
}

} // namespace InventoryAdd
