/*
 * Shows the rows of a purchase invoice as a grid whose input cells hold open editors, while the
 * other cells are painted by the delegate. An edit finds its row through the delegate's map from
 * editor to model index, is written into the invoice's row, and then triggers a calculation and a
 * scheduled pass of the model. That pass reports changed rows back, and the table refills its
 * editors and binds each row's focus handles to the editors now showing it. Editors are kept open
 * just for rows in or near view, the last row and the row with the keys, so code that wants a cell
 * must scroll, sync and bind before it focuses. Key presses from the editors meet in one handler,
 * which moves between cells or leaves the key to the editor.
 */
#include "purchase/views/purchase_invoice_items_table.h"

#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/controllers/purchase_validation_controller.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/views/purchase_invoice_items_model.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "widgets/app_icons.h"
#include "widgets/focus_handle.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

using C = PurchaseGridCol;
using M = PurchaseInvoiceItemsModel;

const QString kTag = QStringLiteral("PURCHASE   | ");
// Dynamic property that carries a field's PurchaseGridCol as an int. It is set when a field is
// made and read back by setEditorData and cellOfWidget, so a new kind of cell field without it is
// not recognised as a cell.
const char *const kColProperty = "purchaseGridCol";
// Pixels at the bottom of a cell kept for its message. paint draws the message there and
// updateEditorGeometry ends the editor above it, so the two must use the same value.
constexpr int kMessageBand = 14;

// Column widths as fractions of the content width, with and without the sales column.
constexpr double kWithSales[M::AllColumns] = {0.04, 0.11, 0.05, 0.06, 0.07, 0.06, 0.03, 0.03, 0.04,
                                              0.05, 0.05, 0.05, 0.04, 0.07, 0.09, 0.11, 0.05};
// Both arrays are indexed by Column, not by section, so the hidden sales column still needs its
// 0.0 entry to keep Delete in its place. The fractions of each array add up to 1.0; changing one
// means taking the difference from another.
constexpr double kWithoutSales[M::AllColumns] = {0.04, 0.12, 0.06, 0.07, 0.08, 0.07, 0.03, 0.03, 0.05,
                                                 0.05, 0.06, 0.06, 0.04, 0.08, 0.09, 0.0,  0.07};

// No value means the editor gets no validator and accepts free text. Any column not named here
// falls to the decimal filter, so a new text column has to be added to the nullopt cases.
std::optional<GridCellFilter::Kind> filterOf(PurchaseGridCol col)
{
    switch (col) {
    case C::hsn:
        return GridCellFilter::Kind::Digits;
    case C::itemName:
    case C::batch:
    case C::expiry:
    case C::gst:
        return std::nullopt;
    default:
        return GridCellFilter::Kind::Decimal;
    }
}

// The default stands for preBD, so pass just the four sales columns. The result also ends the
// field's object name, as in cell_RL, which means that changing a hint changes that name too.
QString salesHint(PurchaseGridCol col)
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

// Joins the kind and the ending: regLD with price false gives "Regular Loose Disc.", and with
// price true "Regular Loose Price". As in salesHint, the default stands for preBD.
QString salesTooltip(PurchaseGridCol col, bool price)
{
    QString kind;
    switch (col) {
    case C::regLD:
        kind = QStringLiteral("Regular Loose");
        break;
    case C::regBD:
        kind = QStringLiteral("Regular Bulk");
        break;
    case C::preLD:
        kind = QStringLiteral("Premium Loose");
        break;
    default:
        kind = QStringLiteral("Premium Bulk");
        break;
    }
    return kind + (price ? QStringLiteral(" Price") : QStringLiteral(" Disc."));
}

bool hasPercentSuffix(PurchaseGridCol col)
{
    return col == C::pDisc1 || col == C::pDisc2 || col == C::gst;
}

// The search box's own create-new entry: never among the suggestions, so the
// "+ Create New Sku" the item search appends reaches the grid's choice.
PurchaseItemSearchModel ownCreateNew()
{
    PurchaseItemSearchModel entry;
    entry.medicineName = PurchaseItemSearchModel::kCreateNewSku;
    entry.packagingType = QStringLiteral("\x01search box");
    return entry;
}

// isAncestorOf is false for the widget itself, hence the separate equality test. A null on either
// side gives false, so the result of QApplication::focusWidget() can be passed unchecked.
bool isInside(const QWidget *widget, const QWidget *container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

} // namespace

// ---- editors ----

PurchaseCellEditor::PurchaseCellEditor(std::optional<GridCellFilter::Kind> filter, QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    if (filter)
        setValidator(new GridCellFilter(*filter, this));
}

// Called on every refill of the editor, so a handle already bound to this editor is left alone. A
// null handle is accepted and ignored.
void PurchaseCellEditor::bindTo(FocusHandle *handle)
{
    // No pointer to the handle is kept: the rows' list moves its rows, and the
    // handle forgets an editor that is gone by itself.
    if (handle && handle->widget() != this)
        handle->bind(this);
}

// Brings the row's text into the field. When the row merely echoes what was just typed the texts
// are equal and the early return keeps the cursor and selection; setting the text again would
// throw the cursor to the end in the middle of typing.
void PurchaseCellEditor::setModelText(const QString &text)
{
    if (this->text() == text)
        return;
    // setText emits textChanged, which must not look like a change by the user. The former
    // blocking state is kept and put back, so a caller that had already blocked the signals still
    // finds them blocked.
    const bool blocked = blockSignals(true);
    setText(text);
    // A text longer than the cell shows its start until typed into.
    if (!hasFocus())
        setCursorPosition(0);
    blockSignals(blocked);
}

// The number of fields is fixed here: four when the item is sold loose, otherwise the two bulk
// ones. An open editor cannot change over, which is why syncEditors closes and reopens it when the
// row's sellLoose differs.
PurchaseSalesCellEditor::PurchaseSalesCellEditor(bool sellLoose, QWidget *parent) : QWidget(parent), m_sellLoose(sellLoose)
{
    setObjectName(QStringLiteral("salesCell"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const QList<PurchaseGridCol> cols = sellLoose ? QList<PurchaseGridCol>{C::regLD, C::regBD, C::preLD, C::preBD}
                                                  : QList<PurchaseGridCol>{C::regBD, C::preBD};
    for (const PurchaseGridCol col : cols) {
        auto *field = new PurchaseCellEditor(GridCellFilter::Kind::Decimal, this);
        // The sales fields share one model index, so the index alone cannot say which of them
        // holds the keys. This property is what lets cellOfWidget tell them apart.
        field->setProperty(kColProperty, int(col));
        field->setObjectName(QStringLiteral("cell_") + salesHint(col));
        field->setPlaceholderText(salesHint(col));
        field->setToolTip(salesTooltip(col, false));
        layout->addWidget(field);
        m_fields.append({col, field});
    }
}

// ---- delegate ----

PurchaseItemsDelegate::PurchaseItemsDelegate(PurchaseInvoiceItemsTable *table, PurchaseInvoiceItemsModel *model,
                                             QObject *parent)
    : QStyledItemDelegate(parent), m_table(table), m_model(model)
{
}

// Draws the background, then the column's own content, then the message band and the bottom line
// for every column. Columns with an editor fall to the default case, since the editor lying on the
// cell shows their text.
void PurchaseItemsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    const M::Column column = m_model->columnAt(index.column());
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    QFont font = option.font;
    painter->setFont(font);
    switch (column) {
    case M::SNo:
    case M::Pack:
    case M::Amt:
        painter->setPen(Qt::black);
        painter->drawText(r, Qt::AlignCenter | Qt::TextWordWrap, index.data().toString());
        break;
    case M::Margin: {
        painter->setPen(Qt::black);
        QString text = index.data().toString();
        if (index.data(M::LoadingRole).toBool()) {
            // The last margin is on its way: a spinner's arc after the separator.
            const QRect textRect = painter->fontMetrics().boundingRect(text);
            // Text and spinner are centred as one line with 20 pixels added for the arc. For a
            // text 40 wide the line is 60 wide and the arc starts 43 from its left, leaving a gap
            // of 3 after the text.
            const QRect line(r.center().x() - (textRect.width() + 20) / 2, r.top(), textRect.width() + 20, r.height());
            painter->drawText(line, Qt::AlignVCenter | Qt::AlignLeft, text);
            painter->setPen(QPen(QColor(AppColors::teal), 2));
            // Qt counts arc angles in sixteenths of a degree, so 270 * 16 is three quarters of a
            // circle.
            painter->drawArc(QRect(line.right() - 16, r.center().y() - 8, 16, 16), 0, 270 * 16);
        } else {
            painter->drawText(r, Qt::AlignCenter, text);
        }
        break;
    }
    case M::Sales: {
        const QStringList prices = index.data(M::PricesRole).toStringList();
        if (prices.isEmpty())
            break;
        // The prices take the lower half, under the discount editor that updateEditorGeometry puts
        // in the upper half. Subtracting the half instead of halving twice gives the odd pixel to
        // this part: a height of 31 splits into 15 and 16.
        const QRect lower(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2);
        // Whole pixels per price, with the remainder left free at the right: a width of 103 with
        // four prices gives 25 each and 3 over. The empty list was left above, so this never
        // divides by zero.
        const int part = lower.width() / int(prices.size());
        painter->setPen(QPen(QColor(AppColors::grey), 1));
        painter->drawRect(r);
        for (int i = 0; i < prices.size(); ++i) {
            const QRect cell(lower.left() + i * part, lower.top(), part, lower.height());
            painter->setPen(Qt::black);
            painter->drawText(cell, Qt::AlignCenter,
                              painter->fontMetrics().elidedText(prices.at(i), Qt::ElideRight, cell.width() - 2));
            if (i > 0) {
                painter->setPen(QPen(QColor(AppColors::grey), 0.5));
                // The separator between two prices starts at the middle of the cell and stops just
                // above the frame's bottom. With r at top 0 and 40 high it runs from y 20 to y 38.
                painter->drawLine(cell.topLeft(), QPoint(cell.left(), r.top() + 2) + QPoint(0, r.height() - 4));
            }
        }
        break;
    }
    case M::Delete:
        // The icon follows the same enabled flag that mousePressEvent tests, so a row shows it
        // exactly when a left press on it would delete. Change both together.
        if (index.flags().testFlag(Qt::ItemIsEnabled))
            painter->drawPixmap(QRect(r.center() - QPoint(9, 9), QSize(18, 18)),
                                AppIcons::pixmap(AppIcons::Kind::Delete, 18, QColor(AppColors::grey),
                                                 painter->device()->devicePixelRatioF()));
        break;
    default:
        break;
    }
    const QString message = index.data(M::MessageRole).toString();
    if (!message.isEmpty()) {
        QFont small = font;
        // A font of 10 points gives 8, one of 7 gives the minimum of 6. A font sized in pixels
        // reports -1 as its point size and so ends at 6 as well.
        small.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
        painter->setFont(small);
        painter->setPen(Qt::red);
        const QRect band(option.rect.left() + 1, option.rect.bottom() - kMessageBand, option.rect.width() - 2,
                         kMessageBand);
        painter->drawText(band, Qt::AlignCenter, painter->fontMetrics().elidedText(message, Qt::ElideRight, band.width()));
    }
    painter->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// Makes one of three editors: the item search, the group of sales fields, or a single field for
// the other input columns. A null result tells the view that the cell has no editor. The texts are
// not set here; setEditorData does that.
QWidget *PurchaseItemsDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const M::Column column = m_model->columnAt(index.column());
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    // The model follows the invoice a turn later, so an index may still name a row the list has
    // already lost.
    if (!rows || index.row() >= rows->size())
        return nullptr;
    QWidget *editor = nullptr;
    const QPointer<PurchaseInvoiceItemsTable> table(m_table);
    if (column == M::ItemName) {
        editor = m_table->createItemEditor(parent, index);
    } else if (column == M::Sales) {
        auto *sales = new PurchaseSalesCellEditor(rows->at(index.row()).sellLoose, parent);
        for (const auto &[col, field] : sales->fields()) {
            connect(field, &QLineEdit::textEdited, m_table, [table, field, col = col](const QString &text) {
                if (table)
                    table->cellEdited(field, col, text);
            });
            // The view installs the delegate's event filter on the editor it gets back, which here
            // is the surrounding widget and not its fields. The table therefore watches each field
            // itself; without this their Tab and arrow keys would bypass handleKey.
            m_table->watchKeys(field);
        }
        editor = sales;
    } else if (const auto col = M::navColumnOf(column)) {
        auto *field = new PurchaseCellEditor(filterOf(*col), parent);
        field->setObjectName(QStringLiteral("cell_") + QString::number(int(*col)));
        field->setProperty(kColProperty, int(*col));
        if (hasPercentSuffix(*col)) {
            // Keeps the text clear of the percent sign, which is a label lying on the field's
            // right edge. It lets mouse presses through, so a click on it still reaches the field.
            field->setTextMargins(0, 0, 10, 0);
            auto *suffix = new QLabel(QStringLiteral("%"), field);
            suffix->setObjectName(QStringLiteral("suffix"));
            suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
            suffix->setFocusPolicy(Qt::NoFocus);
            suffix->setGeometry(0, 0, 10, 10);
            // The table's eventFilter moves the percent label whenever the field is resized.
            field->installEventFilter(m_table);
        }
        connect(field, &QLineEdit::textEdited, m_table, [table, field, col = *col](const QString &text) {
            if (table)
                table->cellEdited(field, col, text);
        });
        editor = field; // its keys come through eventFilter below

    }
    if (!editor)
        return nullptr;
    // A persistent index follows its row when the model inserts or removes rows, and becomes
    // invalid once its row is gone. This map is how edits, keys and focus changes find the row of
    // an editor.
    m_editors.insert(editor, QPersistentModelIndex(index));
    // The pointer serves just as a key here and is not dereferenced, since the editor is already
    // being destroyed. Without the removal a later widget at the same address could inherit a
    // stale index.
    connect(editor, &QObject::destroyed, this, [this, editor] { m_editors.remove(editor); });
    return editor;
}

// Copies the row into the editor and also binds the row's focus handle to it. bindCell and
// rebindHandles call it directly for that second effect, so it must stay harmless when repeated on
// an unchanged row.
void PurchaseItemsDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    if (!rows || index.row() >= rows->size())
        return;
    PurchaseInvoiceRowData &row = (*rows)[index.row()];
    const PurchaseGridSwitches switches = m_model->switches();
    if (auto *sales = qobject_cast<PurchaseSalesCellEditor *>(editor)) {
        for (const auto &[col, field] : sales->fields()) {
            field->setModelText(textOf(row, col));
            field->bindTo(&focusHandleOf(row, col));
            field->setReadOnly(switches.viewMode);
            field->setEnabled(!switches.viewMode);
        }
        return;
    }
    if (auto *search = qobject_cast<CommonSearchBase *>(editor)) {
        // Comparing first keeps the cursor where the user is typing. setText does not emit
        // textEdited, so filling the field from the row does not come back as itemTextEdited and
        // start a search.
        if (search->field()->text() != row.itemSearchText) {
            search->field()->setText(row.itemSearchText);
            // A name longer than the cell shows its start, not its end, until typed into.
            if (!search->field()->hasFocus())
                search->field()->setCursorPosition(0);
        }
        row.itemSearchTextFocus.bind(search->field());
        const bool locked = isLockedForItemChoice(row, switches);
        search->field()->setReadOnly(locked);
        search->setEnabled(!locked);
        return;
    }
    if (auto *field = qobject_cast<PurchaseCellEditor *>(editor)) {
        const auto col = PurchaseGridCol(field->property(kColProperty).toInt());
        field->setModelText(textOf(row, col));
        field->bindTo(&focusHandleOf(row, col));
        // What may be typed into and what navigation may reach come from the same test,
        // purchaseCellAllowsFocus. A cell that the moves skip is therefore also read-only and
        // disabled.
        const bool locked = !purchaseCellAllowsFocus(row, col, switches);
        field->setReadOnly(locked);
        field->setEnabled(!locked);
    }
}

// In a cell 36 high the editor starts 3 from the top and is 19 high, which leaves the 14 pixels of
// the message band. A sales editor takes about the upper half instead, above the painted prices.
void PurchaseItemsDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    const QRect r = option.rect.adjusted(2, 3, -2, -3);
    if (m_model->columnAt(index.column()) == M::Sales) {
        editor->setGeometry(r.left() + 1, r.top() + 1, r.width() - 2, r.height() / 2 - 1);
        return;
    }
    editor->setGeometry(r.adjusted(0, 0, 0, -kMessageBand + 3));
    if (auto *suffix = editor->findChild<QLabel *>(QStringLiteral("suffix"), Qt::FindDirectChildrenOnly))
        suffix->setGeometry(editor->width() - 11, 0, 10, editor->height());
}

bool PurchaseItemsDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The grid, not the item view, decides what Tab, Enter and Esc do, and a cell
    // losing the focus closes nothing: the editors stay while their rows show.
    if (event->type() == QEvent::KeyPress)
        return m_table->handleKey(static_cast<QKeyEvent *>(event));
    // False still lets the field itself handle losing the focus. Just the base class's filter is
    // passed by, which would commit and close the editor.
    if (event->type() == QEvent::FocusOut)
        return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

// An editor that is not in the map gives an invalid index, and so does one whose row has been
// removed. Callers must test isValid before using the row.
QModelIndex PurchaseItemsDelegate::indexOfEditor(const QWidget *editor) const
{
    return m_editors.value(editor);
}

void PurchaseItemsDelegate::forget(const QWidget *editor) const
{
    m_editors.remove(editor);
}

// ---- view ----

PurchaseItemsView::PurchaseItemsView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("purchaseItemsGrid"));
    // The view starts no editing by itself: the table opens the cells as persistent editors
    // through openEditor. Selection and focus are switched off too, so that the keys live in the
    // editors and not in the view.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed sections leave the widths to layoutColumns; the user cannot drag them.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #EEEEEE; border: none;"
                                                     " border-bottom: 1px solid #E0E0E0; padding: 2px; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// A press in the delete column is consumed whatever the button, but just a left press on an
// enabled cell emits the signal. Other presses go on to the table view.
void PurchaseItemsView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    auto *items = qobject_cast<PurchaseInvoiceItemsModel *>(model());
    if (index.isValid() && items && items->columnAt(index.column()) == M::Delete) {
        event->accept();
        if (event->button() == Qt::LeftButton && index.flags().testFlag(Qt::ItemIsEnabled))
            Q_EMIT deletePressed(index.row());
        return;
    }
    QTableView::mousePressEvent(event);
}

void PurchaseItemsView::keyPressEvent(QKeyEvent *event)
{
    // The view moves no current cell: the grid's key handler saw the keys first.
    event->ignore();
}

bool PurchaseItemsView::focusNextPrevChild(bool)
{
    // Tab never walks out of a cell on its own: the grid moves the keys.
    return true;
}

// ---- table ----

PurchaseInvoiceItemsTable::PurchaseInvoiceItemsTable(PurchaseInvoiceMultiProvider *bundle, double height, double width,
                                                     QWidget *parent)
    : QWidget(parent), m_bundle(bundle), m_height(height), m_width(width)
{
    setObjectName(QStringLiteral("PurchaseInvoiceItemsTable"));
    setFocusPolicy(Qt::NoFocus);
    // Without a bundle the providers stay null, the connections to them below are skipped, and the
    // methods that use them test for null first.
    if (bundle) {
        m_invoice = bundle->invoice();
        m_item = bundle->item();
        m_supplier = bundle->supplier();
    }
    m_model = new PurchaseInvoiceItemsModel(m_invoice, this);
    m_view = new PurchaseItemsView(this);
    m_view->setModel(m_model);
    m_delegate = new PurchaseItemsDelegate(this, m_model, this);
    m_view->setItemDelegate(m_delegate);
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    if (m_item)
        connect(m_item, &ChangeNotifier::changed, this, [this] {
            // The reload that follows needs a text of at least three characters, the same length
            // from which itemTextEdited starts a search.
            m_model->scheduleFollow();
            // New suggestions for the item cell being typed in.
            if (const auto cell = currentCell(); cell && cell->col == C::itemName)
                if (auto *search = qobject_cast<CommonSearchBase *>(
                        m_view->indexWidget(m_model->index(cell->row, m_model->sectionOf(M::ItemName)))))
                    if (search->field()->text().size() > 2)
                        search->reloadOptions();
        });
    if (m_supplier)
        connect(m_supplier, &ChangeNotifier::changed, m_model, &M::scheduleFollow);
    connect(m_model, &M::shapeChanged, this, &PurchaseInvoiceItemsTable::shapeChanged);
    // Rows can move within the invoice's list while the editors stay where they are, so after each
    // redraw the focus handles are matched to the editors again.
    connect(m_model, &M::rowsRedrawn, this, [this] { rebindHandles(); });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncEditors(); });
    connect(m_view, &PurchaseItemsView::deletePressed, this, [this](int row) {
        if (m_item)
            m_item->deleteItem(row, this);
    });
    // Editors come and go with scrolling, so the focus is followed for the whole application and
    // trackFocus sorts out the widgets that are not cells.
    connect(qApp, &QApplication::focusChanged, this, &PurchaseInvoiceItemsTable::trackFocus);

    // The grid-focus key: the first row without a SKU (untrimmed), its item cell
    // resolved only when chosen: scrolled into view and bound first.
    const QPointer<PurchaseInvoiceItemsTable> self(this);
    GlobalGridFocusService::registerRowReader(
        QStringLiteral("Purchase"), [self](QWidget *) -> std::optional<QList<GridRow>> {
            QList<GridRow> result;
            if (!self || !self->invoice()) {
                for (PurchaseInvoiceRowData &row : PurchaseInvoiceData::itemsList())
                    result.append({row.skuID, [handle = &row.itemSearchTextFocus] { return handle->widget(); }});
                return result;
            }
            const QList<PurchaseInvoiceRowData> &rows = self->invoice()->itemsList();
            // Each entry captures the row number and not the row's address, because the list may
            // move its rows before the entry is used. bindCell checks the number again at that
            // time and gives null when the row is gone.
            for (int i = 0; i < rows.size(); ++i)
                result.append({rows.at(i).skuID, [self, i]() -> QWidget * {
                                   return self ? self->bindCell({i, C::itemName}) : nullptr;
                               }});
            return result;
        });

    // Widths come first, then the editors are opened into cells that already have their size.
    layoutColumns();
    syncEditors();
}

PurchaseInvoiceItemsTable::~PurchaseInvoiceItemsTable()
{
    // QWidget's own destructor can still move the focus, and by then this class's members are
    // gone. Disconnecting here keeps trackFocus from running on them.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

PurchaseInvoiceProvider *PurchaseInvoiceItemsTable::invoice() const
{
    return m_invoice;
}

int PurchaseInvoiceItemsTable::rowHeight() const
{
    // Eight percent of the given height but at least 36: a height of 600 gives rows of 48, while
    // 400 would give 32 and so gets 36.
    return std::max(36, int(m_height * 0.08));
}

void PurchaseInvoiceItemsTable::layoutColumns()
{
    // A width given to the constructor wins over the widget's own. resizeEvent relies on the same
    // rule and lays the columns out again just when no width was given.
    const double w = m_width > 0 ? m_width : width();
    const double *fractions = m_model->showsSales() ? kWithSales : kWithoutSales;
    QHeaderView *header = m_view->horizontalHeader();
    QFont heading = header->font();
    heading.setBold(true);
    const QFontMetrics metrics(heading);
    int tallest = 0;
    for (int s = 0; s < m_model->columnCount(); ++s) {
        // The section is translated to its column before the fraction is read, since the two
        // differ after a hidden sales column. With a width of 1000 and the sales column shown,
        // ItemName gets 110. Fractions of a pixel are dropped, so the columns may end slightly
        // short of the full width.
        const int columnWidth = int(w * fractions[m_model->columnAt(s)]);
        header->resizeSection(s, columnWidth);
        const QString text = m_model->headerData(s, Qt::Horizontal).toString();
        tallest = std::max(tallest, metrics.boundingRect(QRect(0, 0, std::max(1, columnWidth - 8), 1000),
                                                         Qt::TextWordWrap | Qt::AlignCenter, text)
                                        .height());
    }
    // The tallest wrapped heading plus 16, held between 4 and 8 percent of the height and never
    // under 32. For a height of 600 the bounds are 24 and 48: a heading 30 high gives 46, one 14
    // high gives 30 and so 32.
    const int headerHeight = std::max(32, std::clamp(tallest + 16, int(m_height * 0.04), int(m_height * 0.08)));
    header->setFixedHeight(std::max(headerHeight, 32));
}

void PurchaseInvoiceItemsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_width <= 0)
        layoutColumns();
    // A taller view shows more rows, and these need their editors opened.
    syncEditors();
}

void PurchaseInvoiceItemsTable::shapeChanged()
{
    // The order matters: rebindHandles goes through the open editors, so syncEditors must have
    // opened and closed them first.
    layoutColumns();
    syncEditors();
    rebindHandles();
}

// Makes every row's focus handles agree with the editors that show the row now. Wrong bindings are
// removed in one sweep and the right ones made in a second, so that no handle still names the
// editor of another row when the new bindings are set.
void PurchaseInvoiceItemsTable::rebindHandles()
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    if (!rows)
        return;
    // An editor that now shows another row leaves the handles of its old row.
    QHash<const QWidget *, int> editorRows;
    // Maps each editor and the widgets inside it to a row, as a handle is bound to the inner line
    // edit of a search box or sales cell, not to the editor itself. An editor whose index has
    // become invalid counts as row -1 and so matches no row.
    for (auto it = m_delegate->editors().cbegin(); it != m_delegate->editors().cend(); ++it) {
        const int row = it.value().isValid() ? it.value().row() : -1;
        editorRows.insert(it.key(), row);
        for (const QWidget *part : it.key()->findChildren<QWidget *>())
            editorRows.insert(part, row);
    }
    // A focus handle added to PurchaseInvoiceRowData for a grid cell belongs in this list too;
    // left out, it could keep pointing at an editor that has since passed to another row.
    static constexpr FocusHandle PurchaseInvoiceRowData::*kHandles[] = {
        &PurchaseInvoiceRowData::itemSearchTextFocus, &PurchaseInvoiceRowData::batchFocus,
        &PurchaseInvoiceRowData::expiryFocus, &PurchaseInvoiceRowData::mrpFocus,
        &PurchaseInvoiceRowData::quantityFocus, &PurchaseInvoiceRowData::freeFocus,
        &PurchaseInvoiceRowData::pRateFocus, &PurchaseInvoiceRowData::disc1Focus,
        &PurchaseInvoiceRowData::disc2Focus, &PurchaseInvoiceRowData::gstFocus,
        &PurchaseInvoiceRowData::hsnFocus, &PurchaseInvoiceRowData::regBulkDiscountFocus,
        &PurchaseInvoiceRowData::regLooseDiscountFocus, &PurchaseInvoiceRowData::preBulkDiscountFocus,
        &PurchaseInvoiceRowData::preLooseDiscountFocus, &PurchaseInvoiceRowData::deleteButtonFocus};
    // Suppose the data of row 1 has become row 0: its handle still names an editor of row 1, so
    // the owner is 1 while i is 0, and the handle is unbound. Handles that are empty or name a
    // widget outside the grid's editors are left as they are.
    for (int i = 0; i < rows->size(); ++i) {
        PurchaseInvoiceRowData &row = (*rows)[i];
        for (FocusHandle PurchaseInvoiceRowData::*member : kHandles) {
            FocusHandle &handle = row.*member;
            const auto owner = editorRows.constFind(handle.widget());
            if (owner != editorRows.cend() && *owner != i)
                handle.unbind();
        }
    }
    for (auto it = m_delegate->editors().cbegin(); it != m_delegate->editors().cend(); ++it)
        if (it.value().isValid() && it.value().row() < rows->size())
            m_delegate->setEditorData(const_cast<QWidget *>(it.key()), it.value());
}

void PurchaseInvoiceItemsTable::openEditor(const QModelIndex &index)
{
    m_view->openPersistentEditor(index);
    // The view selects a new editor's text as if it were being edited; a row
    // loaded with its texts would show every cell selected.
    if (QWidget *editor = m_view->indexWidget(index)) {
        if (auto *field = qobject_cast<QLineEdit *>(editor))
            field->deselect();
        for (QLineEdit *field : editor->findChildren<QLineEdit *>())
            field->deselect();
    }
}

// Opens an editor for each input column and records the row as open. The serial number, pack,
// amount, margin and delete cells get none because they are just painted.
void PurchaseInvoiceItemsTable::openRow(int row)
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    for (int s = 0; s < m_model->columnCount(); ++s) {
        const M::Column column = m_model->columnAt(s);
        if (column == M::ItemName || column == M::Sales || M::navColumnOf(column))
            openEditor(m_model->index(row, s));
    }
    m_openRows.insert(row);
    // Remembers which form of the sales editor was built, so that syncEditors can notice when the
    // row's sellLoose no longer fits it.
    m_openLoose.insert(row, rows && row < rows->size() && rows->at(row).sellLoose);
}

void PurchaseInvoiceItemsTable::closeRow(int row)
{
    for (int s = 0; s < m_model->columnCount(); ++s) {
        const QModelIndex index = m_model->index(row, s);
        if (index.isValid() && m_view->isPersistentEditorOpen(index))
            m_view->closePersistentEditor(index);
    }
    m_openRows.remove(row);
    m_openLoose.remove(row);
}

// Decides which rows should have editors, closes the rest and opens what is lacking. With ten rows
// and rows 3 to 6 in view, rows 2 to 7 stay open, along with row 9 as the last one and the row
// that has the focus. It may be called at any time and does nothing when the set already fits.
void PurchaseInvoiceItemsTable::syncEditors()
{
    // Opening and closing editors can scroll the view or move the focus, and both can lead back
    // here. The guard stops an inner call from changing m_openRows under the loops below.
    if (m_syncing)
        return;
    m_syncing = true;
    const int count = m_model->rowCount();
    // Rows gone from the end took their editors with them.
    for (auto it = m_openRows.begin(); it != m_openRows.end();) {
        if (*it >= count) {
            m_openLoose.remove(*it);
            it = m_openRows.erase(it);
        } else {
            ++it;
        }
    }
    QSet<int> wanted;
    if (count > 0) {
        // rowAt gives -1 where no row lies. At the bottom this means the rows end above the edge
        // of the view, so the last row is taken instead.
        int first = m_view->rowAt(0);
        int last = m_view->rowAt(std::max(0, m_view->viewport()->height() - 1));
        if (first < 0)
            first = 0;
        if (last < 0)
            last = count - 1;
        for (int r = std::max(0, first - 1); r <= std::min(count - 1, last + 1); ++r)
            wanted.insert(r);
        // The row that takes the next item, and the row with the keys, keep their editors.
        wanted.insert(count - 1);
        if (const auto cell = currentCell())
            wanted.insert(cell->row);
    }
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    // A copy, because closeRow removes from m_openRows while the loop runs.
    const QList<int> open(m_openRows.begin(), m_openRows.end());
    for (const int r : open)
        if (!wanted.contains(r))
            closeRow(r);
    for (const int r : std::as_const(wanted)) {
        if (!m_openRows.contains(r)) {
            openRow(r);
        } else if (rows && r < rows->size() && m_openLoose.value(r) != rows->at(r).sellLoose
                   && m_model->sectionOf(M::Sales) >= 0) {
            // The row's item changed its loose selling: the sales inputs anew.
            const QModelIndex sales = m_model->index(r, m_model->sectionOf(M::Sales));
            m_view->closePersistentEditor(sales);
            openEditor(sales);
            m_openLoose.insert(r, rows->at(r).sellLoose);
        }
    }
    m_syncing = false;
}

// Builds the search box for an item cell. Its suggestions come from the invoice's search list,
// which the item provider's search fills; a change notice from that provider then makes the box
// read the list again. The callbacks hold guarded pointers, as they may run after the table or the
// invoice is gone.
QWidget *PurchaseInvoiceItemsTable::createItemEditor(QWidget *parent, const QModelIndex &)
{
    const QPointer<PurchaseInvoiceItemsTable> self(this);
    const QPointer<PurchaseInvoiceProvider> invoice(m_invoice);
    // The choice finds its row through the box itself, made below.
    auto box = std::make_shared<QPointer<CommonSearchBase>>();
    auto *search = new CommonSearch<PurchaseItemSearchModel>(
        [invoice](QString text) -> QCoro::Task<QList<PurchaseItemSearchModel>> {
            if (!invoice || text.isEmpty())
                co_return QList<PurchaseItemSearchModel>();
            // A copy: QCoro's return moves from what it is given.
            QList<PurchaseItemSearchModel> copy = invoice->purchaseItemSearchList();
            co_return copy;
        },
        [](const PurchaseItemSearchModel &item) { return item.medicineName; },
        [self, box](const PurchaseItemSearchModel &item) {
            // The box is empty until the constructor has returned and empties itself again when
            // the search widget is destroyed, so a choice made outside that time is dropped.
            if (self && *box)
                self->itemChosen(*box, item);
        },
        ownCreateNew(), {}, {}, parent);
    *box = search;
    search->setObjectName(QStringLiteral("itemSearch"));
    search->field()->setFrame(false);
    connect(search->field(), &QLineEdit::textEdited, this, [self, box](const QString &text) {
        if (self && *box)
            self->itemTextEdited(*box, text);
    });
    // The keys go to the inner line edit, not to the search widget that the delegate's filter
    // sees, so the table has to watch it directly.
    watchKeys(search->field());
    return search;
}

void PurchaseInvoiceItemsTable::watchKeys(QWidget *field)
{
    field->installEventFilter(this);
}

// ---- where the keys are ----

std::optional<PurchaseGridCellRef> PurchaseInvoiceItemsTable::cellOfWidget(const QWidget *widget) const
{
    // Climbs from the widget towards the view, noting the nearest column property, until it meets
    // a widget the delegate knows as an editor. For a sales field the column comes from the field
    // and the row from its parent. An item cell needs no property, since its column follows from
    // the index.
    if (!widget || !m_view->isAncestorOf(widget))
        return std::nullopt;
    std::optional<int> col;
    for (const QWidget *w = widget; w && w != m_view; w = w->parentWidget()) {
        const QVariant own = w->property(kColProperty);
        if (!col && own.isValid())
            col = own.toInt();
        const QModelIndex index = m_delegate->indexOfEditor(w);
        if (!index.isValid())
            continue;
        const M::Column column = m_model->columnAt(index.column());
        if (column == M::ItemName)
            return PurchaseGridCellRef{index.row(), C::itemName};
        if (col)
            return PurchaseGridCellRef{index.row(), PurchaseGridCol(*col)};
        return std::nullopt;
    }
    return std::nullopt;
}

int PurchaseInvoiceItemsTable::rowOfEditor(const QWidget *widget) const
{
    // The row is looked up at the moment of the edit instead of being stored when the editor is
    // made, as rows can be added or removed in between. -1 means that the widget belongs to no row
    // any more.
    for (const QWidget *w = widget; w && w != m_view; w = w->parentWidget()) {
        const QModelIndex index = m_delegate->indexOfEditor(w);
        if (index.isValid())
            return index.row();
    }
    return -1;
}

std::optional<PurchaseGridCellRef> PurchaseInvoiceItemsTable::currentCell() const
{
    return cellOfWidget(QApplication::focusWidget());
}

int PurchaseInvoiceItemsTable::focusedRow() const
{
    const auto cell = currentCell();
    return cell ? cell->row : -1;
}

PurchaseGridNavigation PurchaseInvoiceItemsTable::navigation(int firstRow, int lastRow) const
{
    if (!m_model->rows())
        return {};
    return PurchaseGridNavigation(buildPurchaseCellRefs(*m_model->rows(), firstRow, lastRow));
}

// The range test matters for m_lastCell, which may name a row deleted since it was recorded.
bool PurchaseInvoiceItemsTable::canFocus(const PurchaseGridCellRef &cell) const
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    if (!rows || cell.row < 0 || cell.row >= rows->size())
        return false;
    return purchaseCellAllowsFocus(rows->at(cell.row), cell.col, m_model->switches());
}

// Makes sure a cell has an editor and gives the widget that can take its keys, or null. The steps
// depend on each other: scrolling brings the row into view, syncing opens it, and setEditorData
// binds the handle that is read at the end.
QWidget *PurchaseInvoiceItemsTable::bindCell(const PurchaseGridCellRef &cell)
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    if (!rows || cell.row < 0 || cell.row >= rows->size())
        return nullptr;
    const int section = m_model->sectionOf(M::columnOf(cell.col));
    // The column may be hidden, or the row may be so new that the model has not yet followed the
    // invoice. In the second case focusCellNow tries again shortly after.
    if (section < 0 || cell.row >= m_model->rowCount())
        return nullptr;
    m_view->scrollTo(m_model->index(cell.row, section), QAbstractItemView::EnsureVisible);
    syncEditors();
    // syncEditors returns at once when it is already running further up, so the row can still be
    // closed at this point.
    if (!m_openRows.contains(cell.row))
        openRow(cell.row);
    QWidget *editor = m_view->indexWidget(m_model->index(cell.row, section));
    if (!editor)
        return nullptr;
    m_delegate->setEditorData(editor, m_model->index(cell.row, section));
    return focusHandleOf((*rows)[cell.row], cell.col).widget();
}

void PurchaseInvoiceItemsTable::focusCellLater(const PurchaseGridCellRef &cell, int delayMs)
{
    // The old cell loses the keys at once, so until the timer fires no grid cell counts as
    // current. m_lastCell survives this, because trackFocus ignores a change to no widget.
    if (QWidget *focus = QApplication::focusWidget(); isInside(focus, m_view))
        focus->clearFocus();
    // Only the latest request moves the keys.
    const quint64 request = ++m_focusRequest;
    const QPointer<PurchaseInvoiceItemsTable> self(this);
    QTimer::singleShot(delayMs, this, [self, cell, request] {
        if (self)
            self->focusCellNow(cell, request, 0);
    });
}

void PurchaseInvoiceItemsTable::focusCellNow(const PurchaseGridCellRef &cell, quint64 request, int attempt)
{
    // A newer focusCellLater has raised the counter. With two quick moves numbered 7 and 8, the
    // timer of 7 stops here and just 8 sets the focus; retries carry their number along and end
    // the same way.
    if (request != m_focusRequest)
        return;
    QWidget *w = bindCell(cell);
    if (w && FocusHelper::canTakeFocus(w)) {
        if (!w->hasFocus())
            w->setFocus(Qt::TabFocusReason);
        return;
    }
    // A row just added shows its editors a turn later.
    if (attempt >= 5)
        return;
    // The first try counts as attempt 0 and the one numbered 5 is the last, so there are at most
    // six, 10 ms apart. After that the request is dropped silently.
    const QPointer<PurchaseInvoiceItemsTable> self(this);
    QTimer::singleShot(10, this, [self, cell, request, attempt] {
        if (self)
            self->focusCellNow(cell, request, attempt + 1);
    });
}

void PurchaseInvoiceItemsTable::trackFocus(QWidget *, QWidget *now)
{
    const auto cell = cellOfWidget(now);
    if (!cell)
        return;
    // Recorded just for grid cells, so the position outlives a visit to other parts of the screen.
    // moveVertical and restoreLastFocus return to it.
    m_lastCell = cell;
    // A cell that got the keys from anywhere comes fully into view.
    const int section = m_model->sectionOf(M::columnOf(cell->col));
    if (section >= 0)
        m_view->scrollTo(m_model->index(cell->row, section), QAbstractItemView::EnsureVisible);
}

// ---- moves ----

void PurchaseInvoiceItemsTable::moveNext()
{
    const auto current = currentCell();
    if (!current) {
        // With no current cell, Tab starts at the first cell of the first row, and does nothing if
        // that very cell cannot take the focus.
        const PurchaseGridNavigation all = navigation(0, 0);
        if (!all.isEmpty() && canFocus(all.cells().front()))
            focusCellLater(all.cells().front());
        return;
    }
    // The cells are listed just for the current row and its neighbours, rows 4 to 6 when the focus
    // is in row 5. That is enough for one step and avoids building the list for a long invoice on
    // each key.
    const PurchaseGridNavigation nav = navigation(current->row - 1, current->row + 1);
    // canFocus is asked for the candidates, so locked cells are passed over. When no cell
    // qualifies the move is not ToCell and the focus stays.
    const auto move = nav.next(nav.indexOf(current->row, current->col), [this](const auto &c) { return canFocus(c); });
    if (move.kind == PurchaseGridNavigation::Move::ToCell)
        focusCellLater(nav.cells()[size_t(move.index)]);
}

void PurchaseInvoiceItemsTable::movePrevious()
{
    const auto current = currentCell();
    if (!current) {
        const PurchaseGridNavigation all = navigation(0, 0);
        if (!all.isEmpty() && canFocus(all.cells().front()))
            focusCellLater(all.cells().front());
        return;
    }
    const PurchaseGridNavigation nav = navigation(current->row - 1, current->row + 1);
    const auto move =
        nav.previous(nav.indexOf(current->row, current->col), [this](const auto &c) { return canFocus(c); });
    if (move.kind == PurchaseGridNavigation::Move::ToCell)
        focusCellLater(nav.cells()[size_t(move.index)]);
}

void PurchaseInvoiceItemsTable::moveVertical(bool down)
{
    const auto current = currentCell();
    const auto focusable = [this](const PurchaseGridCellRef &c) { return canFocus(c); };
    if (!current) {
        // Without a current cell the last one used comes first, provided it still exists and may
        // take the focus; otherwise the first focusable cell of the grid is taken.
        if (m_lastCell && canFocus(*m_lastCell)) {
            focusCellLater(*m_lastCell);
            return;
        }
        const PurchaseGridNavigation all = navigation();
        const int first = all.first(focusable);
        if (first >= 0)
            focusCellLater(all.cells()[size_t(first)]);
        return;
    }
    // Up from the first row leaves the grid, whatever the column.
    if (!down && current->row == 0) {
        handOverToSupplierSection();
        return;
    }
    const PurchaseGridNavigation nav = navigation(current->row - 1, current->row + 1);
    const auto move = nav.vertical(nav.indexOf(current->row, current->col), down, focusable);
    if (move.kind == PurchaseGridNavigation::Move::ToCell)
        focusCellLater(nav.cells()[size_t(move.index)]);
}

void PurchaseInvoiceItemsTable::restoreLastFocus()
{
    if (m_lastCell)
        focusCellLater(*m_lastCell);
}

void PurchaseInvoiceItemsTable::handOverToSupplierSection()
{
    if (m_supplier && !m_supplier->isSupplierSectionExpanded())
        m_supplier->expandSupplierSection();
    const QPointer<PurchaseInvoiceItemsTable> self(this);
    // The wait gives a section that was just expanded time to show its fields before they are
    // asked whether they can take the focus.
    QTimer::singleShot(50, this, [self] {
        if (!self)
            return;
        // A handler set by the owner replaces the search through the fields below.
        if (self->m_supplierFocus) {
            self->m_supplierFocus();
            return;
        }
        if (!self->m_invoice)
            return;
        for (FocusHandle *handle : {&self->m_invoice->invoiceDateFocus(), &self->m_invoice->invoiceNoFocus(),
                                    &self->m_invoice->supplierTextFocus()}) {
            if (handle->canRequestFocus()) {
                // The cell gives up the keys just when a target has been found, so if none of the
                // three fields can take them they stay in the grid.
                if (QWidget *focus = QApplication::focusWidget(); isInside(focus, self->m_view))
                    focus->clearFocus();
                handle->requestFocus();
                return;
            }
        }
    });
}

// Goes back one page in the nearest Navigator above the table. When that one has nothing to pop,
// or there is none, the focus is set anew on the widget that had it, or on the last cell if none
// had.
void PurchaseInvoiceItemsTable::escape()
{
    QPointer<QWidget> focused = QApplication::focusWidget();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w)) {
            if (navigator->canPop()) {
                navigator->pop();
                return;
            }
            // Just the nearest Navigator counts; one further out is not popped in its place.
            break;
        }
    }
    if (focused) {
        focused->clearFocus();
        FocusHelper::requestFocusSafely(focused);
    } else {
        restoreLastFocus();
    }
}

// True means the key is used up, false leaves it to the editor. Both the delegate's filter and the
// table's lead here, and a percent field has both, so an unused key can be asked about twice.
// Every path that returns false must therefore change nothing.
bool PurchaseInvoiceItemsTable::handleKey(QKeyEvent *event)
{
    // Repeats of a held key are not taken as moves, so one press moves one cell.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    // Keys on the number pad carry their own modifier. Dropping it lets the pad's Enter pass the
    // test for no modifiers below like the main one.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier))
        return false; // the screen's shortcuts
    const int key = event->key();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const auto current = currentCell();
    // In these two cells Enter and Esc are left to the editor, so Enter does not step on from them
    // here.
    const bool inItemOrBatch = current && (current->col == C::itemName || current->col == C::batch);
    // The suggestion list takes its own keys: the highlight and the choice.
    if (current && current->col == C::itemName && !mods && (key == Qt::Key_Up || key == Qt::Key_Down || enter)) {
        const QModelIndex index = m_model->index(current->row, m_model->sectionOf(M::ItemName));
        if (auto *search = qobject_cast<CommonSearchBase *>(m_view->indexWidget(index)); search && search->isListShown())
            return false;
    }
    switch (key) {
    case Qt::Key_Tab:
        if (shift)
            movePrevious();
        else
            moveNext();
        return true;
    // Qt usually reports Shift+Tab as this key of its own; the Tab case above covers platforms
    // that send Tab with the modifier.
    case Qt::Key_Backtab:
        movePrevious();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inItemOrBatch || shift)
            return false;
        moveNext();
        return true;
    // Left and Right change the cell even from the middle of a text; they do not move the cursor
    // within it.
    case Qt::Key_Right:
        moveNext();
        return true;
    case Qt::Key_Left:
        movePrevious();
        return true;
    case Qt::Key_Down:
        moveVertical(true);
        return true;
    case Qt::Key_Up:
        moveVertical(false);
        return true;
    case Qt::Key_Escape:
        if (inItemOrBatch)
            return false;
        escape();
        return true;
    default:
        return false;
    }
}

bool PurchaseInvoiceItemsTable::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the percent label at the right edge when the field changes size. The event is not
    // consumed, so the field still handles its own resize.
    if (event->type() == QEvent::Resize)
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            if (auto *suffix = field->findChild<QLabel *>(QStringLiteral("suffix"), Qt::FindDirectChildrenOnly))
                suffix->setGeometry(field->width() - 11, 0, 10, field->height());
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// ---- edits ----

void PurchaseInvoiceItemsTable::cellEdited(QWidget *editor, PurchaseGridCol col, const QString &text)
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    const int r = rowOfEditor(editor);
    if (!rows || r < 0 || r >= rows->size() || !m_invoice)
        return;
    PurchaseInvoiceRowData &row = (*rows)[r];
    // The row is written first, since the checks and calculations that follow read the text from
    // it and not from the editor.
    textOf(row, col) = text;
    // The row holds the HSN twice, in the cell's text and in skuHsn, and an edit has to keep them
    // equal.
    if (col == C::hsn)
        row.skuHsn = text;
    m_model->markChecked(r, col);
    // An edit removes the row's messages of this cell from the invoice's list.
    if (!text.isEmpty()
        && PurchaseCellChecks::clearStaleMessages(m_invoice->validationErrors(), PurchaseCellChecks::staleKeyword(col), r))
        m_invoice->notifyListeners();
    // Quantities, rates, item discounts and tax recalculate the row through updateQuantity, while
    // the sales discounts just need completeCalculation. HSN, batch and expiry enter no
    // calculation here.
    switch (col) {
    case C::qty:
    case C::free:
    case C::mrp:
    case C::pRate:
    case C::pDisc1:
    case C::pDisc2:
    case C::gst:
        if (m_item)
            m_item->updateQuantity(r);
        break;
    case C::regLD:
    case C::regBD:
    case C::preLD:
    case C::preBD:
        if (m_item)
            m_item->completeCalculation();
        break;
    default:
        break;
    }
    m_model->scheduleFollow();
}

void PurchaseInvoiceItemsTable::itemTextEdited(QWidget *editor, const QString &text)
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    const int r = rowOfEditor(editor);
    if (!rows || r < 0 || r >= rows->size() || !m_invoice)
        return;
    (*rows)[r].itemSearchText = text;
    // Emptying the cell drops the suggestions and clears the row. Any other text removes the row's
    // old messages, and from three characters on starts a delayed search: "pa" does not search,
    // "par" does.
    if (text.isEmpty()) {
        m_invoice->purchaseItemSearchList().clear();
        if (m_item)
            m_item->clearRowErasingSkuName(r);
    } else {
        PurchaseCellChecks::clearItemRowMessages(m_invoice->validationErrors(), r);
        m_model->setItemMessage(r, std::nullopt);
        if (text.size() > 2 && m_item)
            m_item->searchProductWithDebounce(text, r, this);
    }
    m_model->scheduleFollow();
}

void PurchaseInvoiceItemsTable::itemChosen(QWidget *editor, const PurchaseItemSearchModel &option)
{
    const int r = rowOfEditor(editor);
    if (r < 0 || !m_item || !m_invoice)
        return;
    // The choice runs on its own and is not awaited, so the suggestions are cleared below without
    // waiting for the row to be filled.
    fireAndForget(m_item->selectItem(option, r, this), QStringLiteral("PURCHASE   |  item choice"));
    m_invoice->purchaseItemSearchList().clear();
}

void PurchaseInvoiceItemsTable::deleteFocusedRow()
{
    const int row = focusedRow();
    if (row < 0) {
        Logger::writeLog(kTag + QStringLiteral("delete_row: no grid cell has the focus"), true);
        return;
    }
    if (m_item)
        m_item->deleteItem(row, this);
}

bool PurchaseInvoiceItemsTable::validateCells()
{
    QList<PurchaseInvoiceRowData> *rows = m_model->rows();
    // With no rows list or no invoice there is nothing to object to, and the result is valid.
    if (!rows || !m_invoice)
        return true;
    // Marks the cells first, so that those never typed in show their messages as well.
    m_model->markAllChecked();
    const PurchaseGridSwitches switches = m_model->switches();
    bool valid = true;
    PurchaseValidationController validation(m_invoice);
    // The loop does not stop at the first fault, so one call brings up the messages of all rows.
    for (int r = 0; r < rows->size(); ++r) {
        const PurchaseInvoiceRowData &row = rows->at(r);
        if (!validation.validateItemRow(row, r)) {
            valid = false;
            // A failed row shows the newest entry of the invoice's message list under its item
            // cell. An empty list leaves the cell without a message, though the row still counts
            // as invalid.
            m_model->setItemMessage(r, m_invoice->validationErrors().isEmpty()
                                           ? std::nullopt
                                           : std::optional<QString>(m_invoice->validationErrors().last()));
        } else {
            m_model->setItemMessage(r, std::nullopt);
        }
        // Relies on the order of PurchaseGridCol: the columns from hsn to gst are checked by
        // number. A column placed outside that range is not checked here.
        for (int c = int(C::hsn); c <= int(C::gst); ++c)
            if (PurchaseCellChecks::check(row, C(c), r, switches.aux))
                valid = false;
    }
    // Run at once instead of on the next turn, so the model has reported the new messages to the
    // view before the caller gets the result.
    m_model->followNow();
    return valid;
}
