/*
 * Shows the batches of one month or category in a table with an action bar above it.
 * InventoryTableView turns mouse and key events into signals that carry a row number;
 * InventoryTable looks up the record of that row and calls the controller or one of the dialogs in
 * its InventoryTableActions. The controller reports back through its changed signal, which runs
 * rebuild(). The column header is a separate widget, kept in step with the view by layoutColumns()
 * and placeHeader(). Discount editors exist only for editable rows in sight, and syncEditors()
 * must run whenever that set may have changed.
 */
#include "inventory/by_expiry/views/inventory_table.h"

#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/inventory_table_delegates.h"
#include "inventory/by_expiry/views/inventory_table_dimensions.h"
#include "inventory/by_expiry/views/inventory_table_header.h"
#include "inventory/by_expiry/views/inventory_table_model.h"
#include "inventory/by_expiry/views/purchase_dialog.h"
#include "inventory/by_expiry/views/return_dialog.h"
#include "inventory/by_expiry/views/sales_price_edit_dialog.h"
#include "inventory/by_expiry/views/sku_search_dialog.h"
#include "inventory/by_expiry/views/supplier_filter_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QResizeEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryByExpiry {

namespace {
// Stands to the right of the table and below it. layoutColumns() subtracts it from the width, so
// it has to match the margins set in the constructor.
constexpr int kMargin = 8;

// Only the first three letters count, in any case: "Sept" and "SEP" both give 9. A name that is
// not found gives the fallback.
int monthNumber(const QString &part, int fallback)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    // A part shorter than three letters is looked up as it stands.
    const QString key = part.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (key == QLatin1String(names[i]))
            return i + 1;
    return fallback;
}

QString scrollBarCss()
{
    return QStringLiteral("QScrollBar:vertical { width: 8px; } QScrollBar:horizontal { height: 8px; }");
}
} // namespace

// --- InventoryTableView ---

InventoryTableView::InventoryTableView(QWidget *parent) : QTableView(parent)
{
    // Move events then arrive with no button pressed, which the hover effect of the action buttons
    // needs.
    setMouseTracking(true);
    setShowGrid(false);
    setWordWrap(false);
    // The ticks live in the records (isSelected), not in the view's selection. The current cell
    // still moves, and the keyboard handling goes by it.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editors are not opened by clicks or typing; syncEditors() opens and closes them.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // InventoryTableHeader is shown in its place. The hidden header still holds the column widths.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The narrow columns (the boxes) are below the style's least section size.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setStyleSheet(scrollBarCss());
}

// Works out which action button lies under the pointer and tells the delegate, which paints it.
// Does nothing until setActionsDelegate() has been called.
void InventoryTableView::hoverAt(const QPoint &pos)
{
    if (!m_actions)
        return;
    const QModelIndex index = indexAt(pos);
    auto button = RowActionsDelegate::Button::None;
    if (index.isValid() && index.column() == InventoryTableModel::Actions) {
        if (auto *model = qobject_cast<InventoryTableModel *>(this->model()))
            if (const InventoryRecordPtr record = model->recordAt(index.row()))
                button = RowActionsDelegate::buttonAt(*record, visualRect(index), pos);
    }
    // Over an action cell but beside its buttons counts as no hover, so the row is -1 whenever the
    // button is None.
    const int row = button == RowActionsDelegate::Button::None ? -1 : index.row();
    // Mouse moves come in quick succession; most change nothing and end here without a repaint.
    if (row == m_actions->hoveredRow() && button == m_actions->hoveredButton())
        return;
    // Must be read before setHovered() overwrites it, or the old button would stay drawn as
    // hovered.
    const int before = m_actions->hoveredRow();
    m_actions->setHovered(row, button);
    viewport()->setCursor(button == RowActionsDelegate::Button::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Only the action cells of the rows left and entered are drawn again.
    if (auto *m = this->model()) {
        if (before >= 0)
            update(m->index(before, InventoryTableModel::Actions));
        if (row >= 0)
            update(m->index(row, InventoryTableModel::Actions));
    }
}

void InventoryTableView::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

void InventoryTableView::leaveEvent(QEvent *event)
{
    hoverAt(QPoint(-1, -1));
    QTableView::leaveEvent(event);
}

// Uses the same hit test as hoverAt(), so a click takes effect just where the hand cursor shows. A
// hit is not passed on to the base class; any other release is.
void InventoryTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == InventoryTableModel::Actions) {
        if (auto *model = qobject_cast<InventoryTableModel *>(this->model())) {
            if (const InventoryRecordPtr record = model->recordAt(index.row())) {
                switch (RowActionsDelegate::buttonAt(*record, visualRect(index), pos)) {
                case RowActionsDelegate::Button::Return:
                    Q_EMIT returnClicked(index.row());
                    return;
                case RowActionsDelegate::Button::Purchase:
                    Q_EMIT purchaseClicked(index.row());
                    return;
                case RowActionsDelegate::Button::None:
                    break;
                }
            }
        }
    }
    QTableView::mouseReleaseEvent(event);
}

// Space ticks the current row and Enter moves into its discount editor. Any other key, or one of
// these with a modifier such as Shift, goes to the base class, as does Enter when the row has no
// editor.
void InventoryTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
            Q_EMIT tickRequested(current.row());
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Into the row's discount fields while they are editable.
            if (QWidget *editor = indexWidget(model()->index(current.row(), InventoryTableModel::Sales))) {
                editor->setFocus(Qt::TabFocusReason);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void InventoryTableView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that listeners find the new geometry when they ask which rows
    // are in sight.
    QTableView::resizeEvent(event);
    Q_EMIT viewportChanged();
}

void InventoryTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Sideways scrolling does not change the rows in sight, so the editors need no update; the
    // header follows the horizontal scroll bar by itself.
    if (dy != 0)
        Q_EMIT viewportChanged();
}

// --- InventoryTable ---

InventoryTable::InventoryTable(InventoryController *controller, QString month, int inventoryType,
                               InventoryTableActions actions, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_month(std::move(month)), m_inventoryType(inventoryType),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("InventoryTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // Action bar.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, kMargin, 0);
    m_breadcrumb = new ElidedLabel(expiryText(), this);
    m_breadcrumb->setObjectName(QStringLiteral("breadcrumb"));
    Styles::getHeadingStyleResponsive(Responsive::f(4)).applyTo(m_breadcrumb);
    bar->addWidget(m_breadcrumb, 1);
    m_salesPrice = new QPushButton(this);
    m_salesPrice->setObjectName(QStringLiteral("salesPrice"));
    m_salesPrice->setCursor(Qt::PointingHandCursor);
    connect(m_salesPrice, &QPushButton::clicked, this, &InventoryTable::pressSalesPrice);
    bar->addWidget(m_salesPrice);
    bar->addSpacing(10);
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("exportToExcel"));
    m_export->setToolTip(QStringLiteral("Export to Excel"));
    m_export->setIcon(AppIcons::icon(AppIcons::Kind::FileDownload, QColor(AppColors::brown)));
    m_export->setIconSize(QSize(22, 22));
    m_export->setAutoRaise(true);
    m_export->setCursor(Qt::PointingHandCursor);
    connect(m_export, &QToolButton::clicked, this, &InventoryTable::pressExport);
    bar->addWidget(m_export);
    layout->addLayout(bar);

    m_empty = new QLabel(QStringLiteral("No inventory items found."), this);
    m_empty->setObjectName(QStringLiteral("noItems"));
    m_empty->setAlignment(Qt::AlignCenter);
    Styles::getBodyStyleResponsive(Responsive::f(7)).applyTo(m_empty);
    layout->addWidget(m_empty, 1);

    m_tableArea = new QWidget(this);
    auto *area = new QVBoxLayout(m_tableArea);
    area->setContentsMargins(0, 0, kMargin, kMargin);
    area->setSpacing(0);
    m_headerClip = new QWidget(m_tableArea);
    // The callbacks are filled by position and several have the same signature, so a swapped pair
    // would still compile. The order must match the struct's fields.
    m_header = new InventoryTableHeader(
        m_controller, 0,
        InventoryTableHeader::Callbacks{
            [this](bool value) {
                if (m_controller)
                    m_controller->toggleSelectAll(value);
            },
            [this] {
                if (m_controller)
                    m_controller->onSortClick();
            },
            [this] { fireAndForget(openSupplierFilter(), QStringLiteral("supplier filter")); },
            [this] {
                if (m_controller)
                    m_controller->resetFilterBySupplier();
            },
            [this] { fireAndForget(openItemSearch(), QStringLiteral("item search")); },
            [this] {
                if (m_controller)
                    m_controller->resetFilterBySku();
            },
            [this] { returnSelected(); }},
        m_headerClip);
    // The header sits in no layout, because placeHeader() moves it by hand. The clip therefore
    // gets its height from here and cuts off what sticks out at the sides.
    m_headerClip->setFixedHeight(m_header->sizeHint().height());
    area->addWidget(m_headerClip);

    m_view = new InventoryTableView(m_tableArea);
    m_view->setObjectName(QStringLiteral("inventoryRows"));
    m_model = new InventoryTableModel(m_controller, this);
    m_view->setModel(m_model);
    // Taken once, at construction; rowHeight() is not asked again when the window changes size.
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight());
    // The view does not take ownership of a delegate, so the view is passed as its parent. The two
    // column delegates below take precedence over this one.
    m_view->setItemDelegate(new InventoryCellDelegate(m_view));
    // The callback is stored in the delegate, and this pointer turns null when the controller is
    // deleted.
    QPointer<InventoryController> controllerRef = m_controller;
    m_salesDelegate = new SalesDiscountDelegate(
        m_model,
        [this, controllerRef](const InventoryRecordPtr &record) {
            if (!controllerRef)
                return;
            // Recalculates first and reports the row afterwards, so that the repaint shows the new
            // figures.
            controllerRef->completeCalculationFunction(record);
            m_model->rowChanged(m_model->rowOf(record.data()));
        },
        m_view);
    m_view->setItemDelegateForColumn(InventoryTableModel::Sales, m_salesDelegate);
    m_actionsDelegate = new RowActionsDelegate(m_model, m_view);
    m_view->setItemDelegateForColumn(InventoryTableModel::Actions, m_actionsDelegate);
    // The view needs the delegate as well, to pass it the hovered button.
    m_view->setActionsDelegate(m_actionsDelegate);
    area->addWidget(m_view, 1);
    layout->addWidget(m_tableArea, 1);

    connect(m_view, &InventoryTableView::returnClicked, this, &InventoryTable::openReturn);
    connect(m_view, &InventoryTableView::purchaseClicked, this, &InventoryTable::openPurchase);
    connect(m_view, &InventoryTableView::tickRequested, this, [this](int row) {
        // A press of Space turns the tick round. The row is resolved to its record here, since the
        // controller works on records.
        if (const InventoryRecordPtr record = m_model->recordAt(row); record && m_controller)
            m_controller->toggleSelection(record, !record->isSelected);
    });
    connect(m_view, &InventoryTableView::viewportChanged, this, &InventoryTable::syncEditors);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &InventoryTable::placeHeader);
    // A reset drops every editor; rows may now be other batches.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_editorRows.clear(); });
    // A reset gives the columns the header's default width again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &InventoryTable::layoutColumns);

    // Connected before the first rebuild(), which brings buttons, header and empty text to the
    // controller's present state.
    if (m_controller)
        connect(m_controller, &InventoryController::changed, this, &InventoryTable::rebuild);
    rebuild();
}

InventoryTable::~InventoryTable() = default;

// Today's date is a parameter, so the result depends on the arguments alone. Types 1 to 4 have
// fixed texts and ignore the label; for any other type the label decides.
QString InventoryTable::getExpiryText(int inventoryType, const QString &month, const QDate &today)
{
    switch (inventoryType) {
    case 1:
        return QStringLiteral("Manage Inventory > Total Inventory");
    case 2:
        return QStringLiteral("Manage Inventory > Expired Inventory");
    case 3:
        return QStringLiteral("Manage Inventory > Expiring This Month");
    case 4:
        return QStringLiteral("Manage Inventory > Slow Moving Inventory");
    default:
        break;
    }
    // Has to come before the test for a dash: a "Before" label that contains one would otherwise
    // be announced as expiring.
    if (month.startsWith(QLatin1String("Before")))
        return QStringLiteral("Manage Inventory > Inventory Expired ") + month;
    if (month.contains(QLatin1Char('-')))
        return QStringLiteral("Manage Inventory > Inventory Expiring in ") + month;
    // Expects a label like "Mar'24". One without the apostrophe, the empty label included, has a
    // single part and gives the unknown text.
    const QStringList parts = month.split(QLatin1Char('\''));
    if (parts.size() != 2)
        return QStringLiteral("Inventory date unknown");
    const int currentMonth = today.month();
    // The label carries two digits of the year, so today's year is cut to match: 2024 becomes 24.
    const int currentYear = today.year() % 100;
    const int monthOfLabel = monthNumber(parts.at(0), currentMonth);
    bool ok = false;
    // An unreadable year counts as the current one, and an unreadable month likewise, so a label
    // with neither readable is shown as expiring.
    int year = parts.at(1).toInt(&ok);
    if (!ok)
        year = currentYear;
    // In June 2024, "Mar'24" has equal years and 3 < 6, so it has expired. "Jun'24" is still
    // expiring, as the current month is not past.
    const bool past = year < currentYear || (year == currentYear && monthOfLabel < currentMonth);
    return (past ? QStringLiteral("Manage Inventory > Inventory Expired in ")
                 : QStringLiteral("Manage Inventory > Inventory Expiring in "))
        + month;
}

QString InventoryTable::expiryText() const
{
    return getExpiryText(m_inventoryType, m_month, QDate::currentDate());
}

// The constants are shares of the table's width. Some serve several columns: packWidth also sizes
// Mrp, Status and Margin, and itemNameWidth sizes Actions, so a change to one of them moves all
// its columns.
QList<int> InventoryTable::columnWidths(double tableWidth)
{
    using D = InventoryTableDimensions;
    // A share of 0.05 in a table of 1000 gives 50. Each column is rounded alone, so the sum may be
    // off the table's width by a few pixels. The least width of 1 keeps a column from vanishing.
    const auto w = [tableWidth](double share) { return qMax(1, qRound(share * tableWidth)); };
    QList<int> widths(InventoryTableModel::ColumnCount);
    widths[InventoryTableModel::Select] = w(D::selectCheckboxWidth);
    widths[InventoryTableModel::Aux] = w(D::selectCheckboxWidth);
    widths[InventoryTableModel::PurchaseDate] = w(D::purchaseDateWidth);
    widths[InventoryTableModel::Supplier] = w(D::supplierWidth + D::supplierGapWidth);
    // The gap is a fixed number of points, added after scaling, so it does not shrink with the
    // table.
    widths[InventoryTableModel::ItemName] = w(D::itemNameWidth) + int(D::itemNameGapPoints);
    widths[InventoryTableModel::Pack] = w(D::packWidth);
    widths[InventoryTableModel::Batch] = w(D::batchWidth);
    widths[InventoryTableModel::Expiry] = w(D::expiryWidth);
    widths[InventoryTableModel::Mrp] = w(D::packWidth);
    widths[InventoryTableModel::Quantity] = w(D::quantityWidth);
    widths[InventoryTableModel::Status] = w(D::packWidth);
    widths[InventoryTableModel::EffectivePrice] = w(D::effectivePriceWidth);
    widths[InventoryTableModel::Margin] = w(D::packWidth);
    widths[InventoryTableModel::Sales] = w(D::salesDiscountPriceWidth);
    widths[InventoryTableModel::Actions] = w(D::itemNameWidth);
    return widths;
}

// The floor of 40 holds until Responsive::f(3.5) exceeds 10, as 10 * 2.6 + 14 = 40; a value of 12
// gives 45.2, rounded to 45.
int InventoryTable::rowHeight()
{
    return qMax(40, qRound(Responsive::f(3.5) * 2.6 + 14));
}

void InventoryTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void InventoryTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutColumns();
    // syncEditors() wants no editors while the view is hidden, so rows already editable get theirs
    // only now.
    syncEditors();
}

// Sets the columns and the header from the same width, so that both line up. It runs on resize, on
// show and after each model reset.
void InventoryTable::layoutColumns()
{
    // A widget narrower than the margin would give a negative width, hence the 0.
    const double tableWidth = qMax(0, width() - kMargin);
    const QList<int> widths = columnWidths(tableWidth);
    for (int c = 0; c < widths.size(); ++c)
        m_view->setColumnWidth(c, widths.at(c));
    m_header->setTableWidth(tableWidth);
    // The header gets the full table width, since no layout sizes it, and is then moved to the
    // present scroll position.
    m_header->resize(qRound(tableWidth), m_headerClip->height());
    placeHeader();
}

// Scrolled by 120, the header stands at x = -120 inside the clip, so its titles stay above their
// columns.
void InventoryTable::placeHeader()
{
    m_header->move(-m_view->horizontalScrollBar()->value(), 0);
}

// Updates what surrounds the rows: buttons, empty text, header and editors. It does not touch the
// row data.
void InventoryTable::rebuild()
{
    if (!m_controller)
        return;
    const bool hasRows = !m_controller->inventoryItems().isEmpty();
    const bool editMode = m_controller->isEditMode();
    m_salesPrice->setVisible(hasRows);
    m_export->setVisible(hasRows);
    m_salesPrice->setText(editMode ? QStringLiteral("Sales Price Save") : QStringLiteral("Sales Price Edit"));
    m_salesPrice->setIcon(AppIcons::icon(editMode ? AppIcons::Kind::Save : AppIcons::Kind::Edit,
                                         QColor(AppColors::brown)));
    m_empty->setVisible(!hasRows);
    // Comes before syncEditors(), which looks at whether the view is visible and would otherwise
    // decide by the old state.
    m_tableArea->setVisible(hasRows);
    m_header->refresh();
    m_editMode = editMode;
    syncEditors();
}

// Compares the editable rows in sight with those that have an editor and changes only the
// difference. If rows 3 to 8 had editors and 5 to 10 are now wanted, 3 and 4 are closed, 9 and 10
// opened, and 5 to 8 are left alone with their focus.
void InventoryTable::syncEditors()
{
    QSet<int> wanted;
    const int rows = m_model->rowCount();
    if (rows > 0 && m_view->isVisible()) {
        const int first = qMax(0, m_view->rowAt(0));
        // Gives -1 when the rows end above the lower edge, as with 5 rows in a tall window; the
        // last row of the model is then the end.
        int last = m_view->rowAt(m_view->viewport()->height() - 1);
        if (last < 0)
            last = rows - 1;
        for (int r = first; r <= last; ++r)
            if (const InventoryRecordPtr record = m_model->recordAt(r); record && !record->isViewMode)
                wanted.insert(r);
    }
    for (int r : std::as_const(m_editorRows))
        if (!wanted.contains(r))
            m_view->closePersistentEditor(m_model->index(r, InventoryTableModel::Sales));
    for (int r : std::as_const(wanted))
        if (!m_editorRows.contains(r))
            m_view->openPersistentEditor(m_model->index(r, InventoryTableModel::Sales));
    m_editorRows = wanted;
}

// One button with two roles: in edit mode it saves, otherwise it opens the price dialog, for which
// at least one row must be ticked.
void InventoryTable::pressSalesPrice()
{
    if (!m_controller)
        return;
    if (m_controller->isEditMode()) {
        fireAndForget(m_controller->handleUpdate(this), QStringLiteral("sales price save"));
        return;
    }
    if (!m_controller->atleastOneSelected()) {
        showWarningFlashBar(this, QStringLiteral("Select Atleast One Item"));
        return;
    }
    if (m_actions.salesPriceEdit)
        fireAndForget(m_actions.salesPriceEdit(this, m_controller), QStringLiteral("sales price dialog"));
}

void InventoryTable::pressExport()
{
    // The button is hidden while there are no rows, but the list is checked again here, so an
    // empty export ends in a warning.
    if (!m_controller)
        return;
    if (m_controller->inventoryItems().isEmpty()) {
        showWarningFlashBar(this, QStringLiteral("No Items to export."));
        return;
    }
    if (m_actions.exportRows)
        fireAndForget(m_actions.exportRows(this, m_controller), QStringLiteral("inventory export"));
}

QCoro::Task<void> InventoryTable::openSupplierFilter()
{
    if (!m_controller || !m_actions.supplierFilter)
        co_return;
    // Table and controller may both be deleted while the dialog is open. After the wait, both
    // pointers are tested before anything is used.
    QPointer<InventoryTable> self(this);
    QPointer<InventoryController> controller = m_controller;
    // No value means that the filter stays as it was, which is different from an empty text.
    const std::optional<QString> text = co_await m_actions.supplierFilter(this, m_controller->supplierSuggestions());
    if (!self || !controller || !text)
        co_return;
    // Even the empty text is applied: it switches the filter off.
    controller->setSupplierFilterText(*text);
    controller->filterBySupplier();
}

// Runs like openSupplierFilter(), except that an empty text is ignored and does not switch the
// filter off; resetFilterBySku() is there for that.
QCoro::Task<void> InventoryTable::openItemSearch()
{
    if (!m_controller || !m_actions.itemSearch)
        co_return;
    QPointer<InventoryTable> self(this);
    QPointer<InventoryController> controller = m_controller;
    const std::optional<QString> text = co_await m_actions.itemSearch(this);
    if (!self || !controller || !text || text->isEmpty())
        co_return;
    controller->setSkuFilterText(*text);
    controller->filterBySku();
}

void InventoryTable::returnSelected()
{
    // A second press while isReturning() holds starts nothing, so two returns do not overlap.
    if (m_controller && !m_controller->isReturning())
        fireAndForget(m_controller->updateStatusToReturnForMultiple(this), QStringLiteral("return of selected rows"));
}

void InventoryTable::openReturn(int row)
{
    // The row number is turned into a record at once, because rows may shift while the dialog is
    // open; the shared pointer keeps naming the same batch.
    const InventoryRecordPtr record = m_model->recordAt(row);
    if (!record || !RowActionsDelegate::showsReturn(*record) || !m_actions.returnRow)
        return;
    // The completion callback holds this pointer and not the table, so a return finished after the
    // table has closed still reaches a living controller.
    QPointer<InventoryController> controller = m_controller;
    m_actions.returnRow(this, record, [controller](InventoryRecordPtr returned) {
        if (controller && returned)
            controller->handleItemReturnCompletion(returned);
    });
}

void InventoryTable::openPurchase(int row)
{
    const InventoryRecordPtr record = m_model->recordAt(row);
    if (record && m_controller && m_actions.purchase)
        m_actions.purchase(this, record, m_controller);
}

// Connects the table to the real dialogs and the export. A caller may replace an entry or leave it
// empty: the table tests each one before calling it, and an empty one makes its button do nothing.
InventoryTableActions InventoryTableActions::defaults()
{
    InventoryTableActions actions;
    actions.salesPriceEdit = [](QWidget *context, InventoryController *controller) {
        return SalesPriceEditDialog::show(context, controller);
    };
    actions.supplierFilter = [](QWidget *context, QStringList suggestions) {
        return SupplierFilterDialog::select(context, std::move(suggestions));
    };
    actions.itemSearch = [](QWidget *context) { return SkuSearchDialog::show(context); };
    // The purchase and return dialogs give back no task to wait for; a finished return is reported
    // through onComplete.
    actions.purchase = [](QWidget *context, InventoryRecordPtr record, InventoryController *controller) {
        PurchaseDialog::show(context, std::move(record), controller);
    };
    actions.returnRow = [](QWidget *context, InventoryRecordPtr record,
                           std::function<void(InventoryRecordPtr)> onComplete) {
        ReturnDialog::show(context, std::move(record), std::move(onComplete));
    };
    actions.exportRows = [](QWidget *context, InventoryController *controller) {
        // Uses the controller without a test, because pressExport() has already checked it.
        return controller->exportInventoryToExcel(context);
    };
    return actions;
}

} // namespace InventoryByExpiry
