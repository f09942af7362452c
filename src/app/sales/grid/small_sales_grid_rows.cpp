// The compact grid's item rows and batch rows, built from the bill grids'
// cell kit and updated in place from their rows.
#include "sales/grid/small_sales_grid_rows.h"

#include "core/session/store_settings.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/grid/payment_mode_radio.h"
#include "sales/grid/sales_grid_row_colours.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_navigator.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/small_sales_row_actions.h"
#include "sales/model/bill_line_figures.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/small_sales_model.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// buildPayModeCell() pairs these by index with the cash, UPI and card focus handles, so order and
// count have to match its handles array.
const QStringList kPayModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card")};

// The alpha byte is dropped: 0xFFE0E0E0 becomes #e0e0e0.
QString colourName(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

// With an empty text the label serves as a spacer, which keeps the cells of a batch row under the
// columns of its item row.
QLabel *plainLabel(const QString &text, int width, QWidget *parent, Qt::Alignment align = Qt::AlignCenter)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(align);
    label->setWordWrap(true);
    return label;
}

// A key-down of Enter on a cell goes to the row first; onEnter says whether
// it took it (the aux box always does, a search cell only without a list).
class EnterFilter : public QObject {
public:
    // Each use passes the watched widget as the parent, so the filter lives exactly as long as the
    // widget it watches.
    EnterFilter(std::function<bool()> onEnter, QObject *parent) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Qt asks the filter installed last first. Returning true ends the event there, so neither the
    // filters installed earlier nor the widget itself sees the key; Shift+Enter and auto-repeat go
    // on to them untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // m_onEnter() stands last in the condition because it acts as well as answers: it must
            // run only once the key has passed the other tests.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
                && !(key->modifiers() & Qt::ShiftModifier) && m_onEnter())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_onEnter;
};

FocusableButton *iconButton(AppIcons::Kind kind, int size, std::function<void()> onPressed, QWidget *parent,
                            const QString &name)
{
    auto *button = new FocusableButton(size, size, QColor(Qt::white), std::move(onPressed), QString(), false, parent);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(kind, QColor(AppColors::grey)));
    // The button is 8 pixels larger than its icon each way, so an icon of 16 gives a button of 24
    // by 24.
    button->setFixedSize(size + 8, size + 8);
    return button;
}

} // namespace

// Item rows and batch rows both take their widths from here, which is what keeps their columns in
// line. The shares add up to 0.95, leaving room for the gaps between cells. At a grid width of
// 1000 "Item Name" gets 150 pixels; at 600 "Aux" would get 15 and is raised to 16. The empty title
// is the buttons column, and a title that is not listed gets 0.05, so a mistyped one shows up only
// as a wrong width.
int SmallSalesItemRowView::columnWidth(const QString &title, double gridWidth)
{
    static const QHash<QString, double> shares{
        {QStringLiteral("Aux"), 0.025},    {QStringLiteral("S.No."), 0.03},   {QStringLiteral("Item Name"), 0.15},
        {QStringLiteral("Pack"), 0.06},    {QStringLiteral("Batch"), 0.07},   {QStringLiteral("Expiry"), 0.055},
        {QStringLiteral("Quantity"), 0.07}, {QStringLiteral("MRP"), 0.055},   {QStringLiteral("Disc%"), 0.05},
        {QStringLiteral("S.Rate"), 0.055}, {QStringLiteral("GST%"), 0.04},    {QStringLiteral("Amount"), 0.06},
        {QStringLiteral("Pay Mode"), 0.11}, {QString(), 0.12}};
    return qMax(16, qRound(gridWidth * shares.value(title, 0.05)));
}

// Sets up an empty frame only; the cells come with ensureBuilt(). The batch lines are placed in
// the column now, and ensureBuilt() later inserts the item line above them at index 0.
SmallSalesItemRowView::SmallSalesItemRowView(SmallSalesRowActions *grid, std::shared_ptr<SalesGridData> row,
                                             QWidget *parent)
    : QWidget(parent), m_grid(grid), m_row(std::move(row))
{
    setObjectName(QStringLiteral("smallSalesRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 1, 0, 1);
    column->setSpacing(0);
    m_batchLines = new QVBoxLayout();
    m_batchLines->setContentsMargins(0, 0, 0, 0);
    m_batchLines->setSpacing(0);
    column->addLayout(m_batchLines);
}

// Creates the cells on the first call and does nothing on later ones. Until then refresh() merely
// reserves the row's height, so a row can take its place in the grid without the cost of its
// editors.
void SmallSalesItemRowView::ensureBuilt()
{
    if (m_built)
        return;
    // Has to be set before the refresh() below, which would otherwise take its branch for an
    // unbuilt row and leave the new cells empty.
    m_built = true;
    // Lifts the height reserved by refresh() so that the layout decides from here on.
    setMinimumHeight(0);
    m_line = new QWidget(this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_line);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_line->show();
    buildCells();
    // m_n is the row number the last refresh() was given.
    refresh(m_n);
}

SmallSalesItemRowView::~SmallSalesItemRowView() = default;

// The editor is also remembered here, so that release() can take back just what this view
// registered.
void SmallSalesItemRowView::track(QWidget *editor)
{
    m_grid->navigator()->track(editor);
    m_tracked.append(editor);
}

// Cuts the view's ties to the navigator, its batch rows included, which has to happen before the
// editors are destroyed. It also calls dispose() on the row itself, so it is not a call for merely
// redrawing a row.
void SmallSalesItemRowView::release(SalesGridNavigator *navigator)
{
    for (QWidget *editor : std::as_const(m_tracked))
        navigator->untrack(editor);
    m_tracked.clear();
    for (SmallSalesBatchRowView *view : std::as_const(m_batchViews))
        view->release(navigator);
    m_row->dispose();
}

// The item and batch cells are the ones with a suggestion list, so a key typed in another editor
// of this row is not claimed. The batch rows are asked last, each for its own batch cell. A row
// that is not built has no cells to ask.
bool SmallSalesItemRowView::claimsKey(QWidget *editor, QKeyEvent *event) const
{
    if (!m_built)
        return false;
    if ((editor == m_item->field() && m_item->claimsKey(event)) || (editor == m_batch->field() && m_batch->claimsKey(event)))
        return true;
    for (SmallSalesBatchRowView *view : m_batchViews)
        if (view->claimsKey(editor, event))
            return true;
    return false;
}

// Suggestions may arrive after the clerk has moved on. Only the cell that still has the focus
// offers them, so no list opens over a cell that was already left.
void SmallSalesItemRowView::offerSuggestionsIfFocused()
{
    if (!m_built)
        return;
    if (m_item->field()->hasFocus())
        m_item->suggestionsArrived();
    else if (m_batch->field()->hasFocus())
        m_batch->suggestionsArrived();
}

// Gives null for a mode without a radio, and for any mode while the row is not built.
PaymentModeRadio *SmallSalesItemRowView::payModeRadio(const QString &mode) const
{
    for (PaymentModeRadio *radio : m_radios)
        if (radio->label() == mode)
            return radio;
    return nullptr;
}

// Describes the columns first and builds them in one loop at the end: make() creates and tracks a
// column's cells, the loop sets their width and places them, and the wires then connect their
// signals. The order of the list is the order on screen and also the order in which the editors
// are tracked, so moving a column moves both.
void SmallSalesItemRowView::buildCells()
{
    const double width = m_grid->screenWidth();
    const bool crossSales = StoreSettings::isCrossSalesAllowed;
    auto *line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    SalesGridData *row = m_row.get();
    const std::weak_ptr<SalesGridData> weak = m_row;
    SmallSalesRowActions *grid = m_grid;
    // Handlers reach the row through the grid, which finds it in its tab.
    auto withRow = [weak](auto fn) {
        // Puts the locked row in front of the signal's own arguments: textEdited(text) reaches the
        // handler as fn(row, text). Once the row is gone the signal is dropped.
        return [weak, fn](auto &&...args) {
            if (const std::shared_ptr<SalesGridData> r = weak.lock())
                fn(r, std::forward<decltype(args)>(args)...);
        };
    };
    const std::shared_ptr<SmallSalesModel> tab = m_grid->smallSalesModel();
    const std::weak_ptr<SmallSalesModel> weakTab = tab;

    // A signal of one of a column's cells (the cell named once it is made)
    // and its handler, which takes the row first.
    using Wire = std::function<void()>;
    // The cell is passed as a function because members such as m_item are not set yet while the
    // column list is being written. The wire calls it after make() has run and so connects to the
    // finished cell.
    auto on = [this, withRow](auto cell, auto signal, auto handler) -> Wire {
        return [this, withRow, cell, signal, handler] { connect(cell(), signal, this, withRow(handler)); };
    };
    // A text cell on one of the row's texts: an edit writes the text and tells the grid.
    using Edited = void (*)(SmallSalesRowActions *, const std::shared_ptr<SalesGridData> &);
    // Binds the cell to its focus handle in the row and registers it with the navigator in one
    // step; the width is set later by the column loop.
    auto textCell = [&](std::optional<GridCellFilter::Kind> filter, const char *name, FocusHandle &handle) {
        auto *cell = new SalesGridCellEditor(filter, m_line);
        cell->setObjectName(QLatin1String(name));
        cell->bindTo(&handle);
        track(cell);
        return cell;
    };
    // The typed text is in the row before edited() runs, so the grid's handler reads the new value
    // from the row and needs no text argument. Edited is a plain function pointer, which a lambda
    // with captures cannot become; that is why the grid is handed in as an argument.
    auto textEdits = [on, grid](auto cell, QString SalesGridData::*text, Edited edited) {
        return on(cell, &QLineEdit::textEdited,
                  [grid, text, edited](const std::shared_ptr<SalesGridData> &r, const QString &typed) {
                      (*r).*text = typed;
                      edited(grid, r);
                  });
    };

    // The cells in column order: each column's title (its width), what it
    // holds and the signals of its cells.
    struct Column {
        QString title;
        // make captures locals of this function by reference, which holds because it runs in the
        // loop below while they still exist. Handlers that stay connected afterwards capture by
        // value.
        std::function<QList<QWidget *>()> make;
        QList<Wire> wires;
    };
    QList<Column> columns;
    // With cross sales off there is no aux cell and m_aux is not set here; refresh() tests for
    // that, and the batch rows leave out their spacer under the same setting.
    if (crossSales)
        columns.append({QStringLiteral("Aux"),
                        [&]() -> QList<QWidget *> {
                            m_aux = new QCheckBox(m_line);
                            m_aux->setObjectName(QStringLiteral("cell:aux"));
                            // The focus handles live in the row, not in the view, so code that
                            // knows only the row can send the focus to a cell, as the Enter
                            // handlers below do with requestFocus().
                            row->auxCheckboxFocus.bind(m_aux);
                            track(m_aux);
                            // After the grid's own filter, so Enter flips the box before the grid moves on.
                            m_aux->installEventFilter(new EnterFilter(
                                [weak, grid] {
                                    // Enter reaches toggleAux() with true, a click on the box with
                                    // false.
                                    if (const std::shared_ptr<SalesGridData> r = weak.lock())
                                        grid->toggleAux(r, true);
                                    return true;
                                },
                                m_aux));
                            return {m_aux};
                        },
                        {on([this] { return m_aux; }, &QCheckBox::clicked,
                            [grid](const std::shared_ptr<SalesGridData> &r, bool) { grid->toggleAux(r, false); })}});
    columns.append({QStringLiteral("S.No."),
                    [&]() -> QList<QWidget *> {
                        m_serial = plainLabel(QString(), columnWidth(QStringLiteral("S.No."), width), m_line);
                        return {m_serial};
                    },
                    {}});
    columns.append({QStringLiteral("Item Name"),
                    [&]() -> QList<QWidget *> {
                        m_item = new SalesItemCell(
                            [weak, weakTab]() -> QList<SalesItemSearchModel> {
                                const std::shared_ptr<SalesGridData> r = weak.lock();
                                const std::shared_ptr<SmallSalesModel> t = weakTab.lock();
                                // The create-new entry is added only to a list that has hits:
                                // without hits, without a typed name, or in a past or submitted
                                // row, nothing is offered at all.
                                if (!r || !t || r->itemName.isEmpty() || r->isPastRow || r->isRowSubmitted
                                    || t->itemsSearchList.isEmpty())
                                    return {};
                                // Works on a copy, so the extra entry does not get into the tab's
                                // own search list.
                                QList<SalesItemSearchModel> offered = t->itemsSearchList;
                                offered.append(SalesItemCell::createNewEntry());
                                return offered;
                            },
                            m_line);
                        m_item->setObjectName(QStringLiteral("cell:item"));
                        m_item->bindTo(&row->itemSearchTextFocus);
                        track(m_item->field());
                        // Enter without suggestions moves on to the batch cell.
                        m_item->field()->installEventFilter(new EnterFilter(
                            [this, weakTab] {
                                const std::shared_ptr<SmallSalesModel> t = weakTab.lock();
                                // Hits count even while their list is closed: Enter then goes on
                                // to the cell and the grid as usual. The search list belongs to
                                // the tab, so the test does not ask which row the hits were found
                                // for.
                                if (!t || m_item->isListShown() || !t->itemsSearchList.isEmpty())
                                    return false;
                                m_row->batchSearchTextFocus.requestFocus();
                                return true;
                            },
                            m_item->field()));
                        return {m_item};
                    },
                    {on([this] { return m_item; }, &SalesItemCell::textEdited,
                        [grid](const std::shared_ptr<SalesGridData> &r, const QString &text) {
                            grid->onItemTextChanged(r, text);
                        }),
                     on([this] { return m_item; }, &SalesItemCell::suggestionChosen,
                        [grid](const std::shared_ptr<SalesGridData> &r, const SalesItemSearchModel &item) {
                            grid->onItemChosen(r, item);
                        }),
                     on([this] { return m_item; }, &SalesItemCell::createNewChosen,
                        [grid](const std::shared_ptr<SalesGridData> &r) {
                            // A signal handler cannot wait for the task, so it is started here and
                            // runs on by itself.
                            fireAndForget(grid->onCreateNewSku(r), QStringLiteral("compact create SKU"));
                        })}});
    columns.append({QStringLiteral("Pack"),
                    [&]() -> QList<QWidget *> {
                        // The pack cell is made without textCell() because it gets no focus handle
                        // and is not registered with the navigator.
                        m_pack = new SalesGridCellEditor(std::nullopt, m_line);
                        m_pack->setObjectName(QStringLiteral("cell:pack"));
                        return {m_pack};
                    },
                    {on([this] { return m_pack; }, &QLineEdit::textEdited,
                        [grid](const std::shared_ptr<SalesGridData> &r, const QString &text) {
                            grid->onPackEdited(r, text);
                        })}});
    columns.append({QStringLiteral("Batch"),
                    [&]() -> QList<QWidget *> {
                        m_batch = new SalesBatchCell(
                            [weak]() -> QList<SalesInventoryItemData> {
                                const std::shared_ptr<SalesGridData> r = weak.lock();
                                // A row spread over batch rows offers nothing here; its batch rows
                                // offer the same batches in cells of their own.
                                if (!r || r->isPastRow || r->isRowSubmitted || r->hasMultipleBatches)
                                    return {};
                                return r->sellableBatches.items();
                            },
                            m_line);
                        m_batch->setObjectName(QStringLiteral("cell:batch"));
                        m_batch->bindTo(&row->batchSearchTextFocus);
                        track(m_batch->field());
                        // Enter without stock batches moves on to the expiry cell.
                        m_batch->field()->installEventFilter(new EnterFilter(
                            [this] {
                                // Here the row's own batches decide, unlike the item cell, whose
                                // hits are kept by the tab.
                                if (m_batch->isListShown() || !m_row->sellableBatches.isEmpty())
                                    return false;
                                m_row->expiryDateFocus.requestFocus();
                                return true;
                            },
                            m_batch->field()));
                        return {m_batch};
                    },
                    {on([this] { return m_batch; }, &SalesBatchCell::textEdited,
                        [grid](const std::shared_ptr<SalesGridData> &r, const QString &text) {
                            grid->onBatchTyped(r, text);
                        }),
                     on([this] { return m_batch; }, &SalesBatchCell::suggestionChosen,
                        [grid](const std::shared_ptr<SalesGridData> &r, const SalesInventoryItemData &b) {
                            grid->onBatchChosen(r, b);
                        })}});
    columns.append({QStringLiteral("Expiry"),
                    [&]() -> QList<QWidget *> {
                        m_expiry = textCell(std::nullopt, "cell:expiry", row->expiryDateFocus);
                        m_expiry->setSelectsAllOnFocus(true);
                        return {m_expiry};
                    },
                    {textEdits([this] { return m_expiry; }, &SalesGridData::expiry,
                               [](SmallSalesRowActions *g, const std::shared_ptr<SalesGridData> &r) {
                                   g->onExpiryEdited(r);
                               })}});
    columns.append({QStringLiteral("Quantity"),
                    [&]() -> QList<QWidget *> {
                        m_quantity = new SalesQuantityCell(m_line);
                        m_quantity->setObjectName(QStringLiteral("cell:quantity"));
                        m_quantity->bulk()->bindTo(&row->quantityBulkFocus);
                        m_quantity->loose()->bindTo(&row->quantityLooseFocus);
                        track(m_quantity->bulk());
                        track(m_quantity->loose());
                        return {m_quantity};
                    },
                    {on([this] { return m_quantity->bulk(); }, &QLineEdit::textEdited,
                        [grid](const std::shared_ptr<SalesGridData> &r, const QString &text) {
                            r->quantityBulk = text;
                            // The null batch row says that the item row's own quantity was edited.
                            // The last argument tells the two fields apart: true for packs, false
                            // for loose units.
                            grid->onQuantityEdited(r, nullptr, true);
                        }),
                     on([this] { return m_quantity->loose(); }, &QLineEdit::textEdited,
                        [grid](const std::shared_ptr<SalesGridData> &r, const QString &text) {
                            r->quantityLoose = text;
                            grid->onQuantityEdited(r, nullptr, false);
                        })}});
    columns.append({QStringLiteral("MRP"),
                    [&]() -> QList<QWidget *> {
                        m_mrp = textCell(std::nullopt, "cell:mrp", row->mrpFocus);
                        m_mrp->setSelectsAllOnFocus(true);
                        return {m_mrp};
                    },
                    {textEdits([this] { return m_mrp; }, &SalesGridData::mrp,
                               [](SmallSalesRowActions *g, const std::shared_ptr<SalesGridData> &r) {
                                   g->onMrpEdited(r);
                               })}});
    columns.append({QStringLiteral("Disc%"),
                    [&]() -> QList<QWidget *> {
                        m_discount = textCell(GridCellFilter::Kind::Decimal, "cell:discount", row->discountFocus);
                        return {m_discount};
                    },
                    {textEdits([this] { return m_discount; }, &SalesGridData::discount,
                               [](SmallSalesRowActions *g, const std::shared_ptr<SalesGridData> &r) {
                                   // The discount edit is a task because it may have to wait for
                                   // an answer. The row already holds the typed text when it
                                   // starts.
                                   fireAndForget(g->onDiscountEdited(r), QStringLiteral("compact discount"));
                               })}});
    columns.append({QStringLiteral("S.Rate"),
                    [&]() -> QList<QWidget *> {
                        m_sellRate = textCell(GridCellFilter::Kind::Decimal, "cell:sellRate", row->sellRateFocus);
                        // Shown instead of the field while the row is spread.
                        m_sellRateStar =
                            plainLabel(QStringLiteral("*"), columnWidth(QStringLiteral("S.Rate"), width), m_line);
                        m_sellRateStar->setObjectName(QStringLiteral("cell:sellRateStar"));
                        return {m_sellRate, m_sellRateStar};
                    },
                    {textEdits([this] { return m_sellRate; }, &SalesGridData::sellRate,
                               [](SmallSalesRowActions *g, const std::shared_ptr<SalesGridData> &r) {
                                   g->onSellRateEdited(r);
                               })}});
    columns.append({QStringLiteral("GST%"),
                    [&]() -> QList<QWidget *> {
                        m_gst = textCell(GridCellFilter::Kind::Digits, "cell:gst", row->gstFocus);
                        m_gst->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                        return {m_gst};
                    },
                    {textEdits([this] { return m_gst; }, &SalesGridData::gst,
                               [](SmallSalesRowActions *g, const std::shared_ptr<SalesGridData> &r) {
                                   g->onGstEdited(r);
                               })}});
    columns.append({QStringLiteral("Amount"),
                    [&]() -> QList<QWidget *> {
                        m_amount = plainLabel(QString(), columnWidth(QStringLiteral("Amount"), width), m_line);
                        m_amount->setObjectName(QStringLiteral("cell:amount"));
                        return {m_amount};
                    },
                    {}});
    // These two cells connect their signals while they are built, hence the empty wire lists.
    columns.append({QStringLiteral("Pay Mode"), [&]() -> QList<QWidget *> { return {buildPayModeCell(width)}; }, {}});
    columns.append({QString(), [&]() -> QList<QWidget *> { return {buildButtonsCell(width)}; }, {}});

    for (const Column &column : columns) {
        const int cellWidth = columnWidth(column.title, width);
        for (QWidget *cell : column.make()) {
            cell->setFixedWidth(cellWidth);
            line->addWidget(cell);
        }
        // The wires come after make(), when the members they read point to real cells.
        for (const Wire &wire : column.wires)
            wire();
    }
    // Takes up the width that is left over, so the columns stay together at the left edge.
    line->addStretch(1);
}

// The pay-mode radios and the saved mode's text.
QWidget *SmallSalesItemRowView::buildPayModeCell(double width)
{
    SalesGridData *row = m_row.get();
    const std::weak_ptr<SalesGridData> weak = m_row;
    SmallSalesRowActions *grid = m_grid;
    auto withRow = [weak](auto fn) {
        return [weak, fn](auto &&...args) {
            if (const std::shared_ptr<SalesGridData> r = weak.lock())
                fn(r, std::forward<decltype(args)>(args)...);
        };
    };
    auto *payMode = new QWidget(m_line);
    auto *payLine = new QHBoxLayout(payMode);
    payLine->setContentsMargins(0, 0, 0, 0);
    payLine->setSpacing(1);
    // In the order of kPayModes, since the loop below reads both with the same index.
    FocusHandle *handles[] = {&row->cashRadioFocus, &row->upiRadioFocus, &row->cardRadioFocus};
    for (int i = 0; i < kPayModes.size(); ++i) {
        PaymentModeRadio *radio = paymentModeRadio(
            kPayModes.at(i), row->paymentMode, *handles[i],
            withRow([grid](const std::shared_ptr<SalesGridData> &r, const QString &mode) { grid->choosePayMode(r, mode); }),
            width, payMode);
        // The navigator gets the inner radio button, not the widget around it, because the button
        // is what takes the focus.
        track(radio->radio());
        m_radios.append(radio);
        payLine->addWidget(radio);
    }
    // Radios and text share this cell: refresh() shows the radios while the row is open or
    // submitted and the text alone once it is a past row.
    m_payModeText = new QLabel(payMode);
    m_payModeText->setObjectName(QStringLiteral("cell:payModeText"));
    QFont bold = m_payModeText->font();
    bold.setBold(true);
    m_payModeText->setFont(bold);
    m_payModeText->setAlignment(Qt::AlignCenter);
    payLine->addWidget(m_payModeText, 1);
    return payMode;

}

// Save/edit with its spinner, alternates, delete and the batch-row arrow.
QWidget *SmallSalesItemRowView::buildButtonsCell(double width)
{
    SalesGridData *row = m_row.get();
    const std::weak_ptr<SalesGridData> weak = m_row;
    SmallSalesRowActions *grid = m_grid;
    auto withRow = [weak](auto fn) {
        return [weak, fn](auto &&...args) {
            if (const std::shared_ptr<SalesGridData> r = weak.lock())
                fn(r, std::forward<decltype(args)>(args)...);
        };
    };
    auto *buttons = new QWidget(m_line);
    auto *buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(qRound(width * 0.01), 0, 0, 0);
    buttonLine->setSpacing(2);
    // Until Responsive is initialised the icon is 16 pixels; after that it is the scaled size, but
    // not below 14.
    const int icon = qMax(14, qRound(Responsive::isInitialized() ? Responsive::f(5) : 16));
    m_save = iconButton(AppIcons::Kind::Save, icon,
                        withRow([grid](const std::shared_ptr<SalesGridData> &r) {
                            fireAndForget(grid->onSaveButton(r), QStringLiteral("compact row save"));
                        }),
                        buttons, QStringLiteral("button:save"));
    row->saveButtonFocus.bind(m_save);
    track(m_save);
    buttonLine->addWidget(m_save);
    // Stands beside the save button; refresh() shows the one or the other, depending on whether
    // the row is being saved.
    m_spinner = new BusySpinner(icon / 2.0, Qt::black, 2, buttons);
    m_spinner->setObjectName(QStringLiteral("button:saving"));
    buttonLine->addWidget(m_spinner);
    m_alternate = iconButton(AppIcons::Kind::UnfoldMore, icon,
                             withRow([grid](const std::shared_ptr<SalesGridData> &r) { grid->showAlternates(r); }),
                             buttons, QStringLiteral("button:alternates"));
    row->alternateButtonFocus.bind(m_alternate);
    track(m_alternate);
    buttonLine->addWidget(m_alternate);
    m_delete = iconButton(AppIcons::Kind::Delete, icon,
                          withRow([grid](const std::shared_ptr<SalesGridData> &r) { grid->deleteRow(r); }), buttons,
                          QStringLiteral("button:delete"));
    row->deleteButtonFocus.bind(m_delete);
    track(m_delete);
    buttonLine->addWidget(m_delete);
    m_arrow = iconButton(AppIcons::Kind::ArrowDropDown, icon,
                         withRow([grid](const std::shared_ptr<SalesGridData> &r) { grid->toggleBatchRows(r); }),
                         buttons, QStringLiteral("button:batchRows"));
    // Without a focus policy and without tracking, the arrow is left out of keyboard travel, and a
    // click on it does not pull the focus out of the cell being edited.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setCursor(Qt::PointingHandCursor);
    buttonLine->addWidget(m_arrow);
    buttonLine->addStretch(1);
    return buttons;
}

void SmallSalesItemRowView::paintEvent(QPaintEvent *)
{
    SalesGridRowColours::paintBackground(this, m_fill);
}

// For an unbuilt row this only reserves the height. For a built one it writes the cells from the
// row and derives what is visible and editable from three flags, so it can be called again after
// each change without anything being undone first.
void SmallSalesItemRowView::refresh(int n)
{
    SalesGridData &row = *m_row;
    // Kept so that ensureBuilt() can fill the new cells under the same number.
    m_n = n;
    if (!m_built) {
        // Counts one line for the item and one for each listed batch row: three spread batch rows
        // reserve four line heights. A single batch row is not listed, here as in
        // refreshBatchRows(), and adds nothing.
        const bool listed = row.hasMultipleBatches && row.multipleBatches.size() >= 2;
        setMinimumHeight(kLineHeight * (1 + (listed ? row.multipleBatches.size() : 0)));
        return;
    }
    // locked is a past row and closed covers a submitted one as well. multi is a row spread over
    // its batch rows; its batch, expiry, MRP and discount are then read-only here, because they
    // are edited in the batch rows.
    const bool locked = row.isPastRow;
    const bool closed = locked || row.isRowSubmitted;
    const bool multi = row.hasMultipleBatches;

    const std::optional<quint32> background = SmallSalesRowActions::rowBackground(row);
    // 0, a fully transparent colour, stands for a row without a background of its own.
    const quint32 fill = background ? *background : 0;
    if (fill != m_fill) {
        m_fill = fill;
        update();
    }
    m_background = background ? colourName(*background) : QString();
    const quint32 text = CommonSalesController::getSalesGridTextColor(row);
    // The text colour is applied to the whole view, so it is left alone while it is the same.
    if (text != m_text) {
        m_text = text;
        SalesGridRowColours::applyText(this, text);
    }

    m_serial->setText(QString::number(n));
    if (m_aux) {
        m_aux->setChecked(row.isAuxSale);
        m_aux->setEnabled(!row.isRowSubmitted);
    }
    m_item->setModelText(row.itemName);
    m_item->setReadOnlyCell(closed);
    m_pack->setModelText(row.packController);
    m_pack->setReadOnlyCell(!SmallSalesRowActions::canEditPack(row));
    m_batch->setModelText(row.batchNo);
    m_batch->setReadOnlyCell(closed || multi);
    m_expiry->setModelText(row.expiry);
    m_expiry->setReadOnlyCell(closed || multi);
    m_quantity->bulk()->setModelText(row.quantityBulk);
    m_quantity->bulk()->setReadOnlyCell(closed);
    m_quantity->loose()->setModelText(row.quantityLoose);
    // Loose units also need an item that may be sold loose; packs do not.
    m_quantity->loose()->setReadOnlyCell(closed || !row.selectedItem.sellLoose);
    m_mrp->setModelText(row.mrp);
    m_mrp->setReadOnlyCell(closed || multi);
    m_discount->setModelText(row.discount);
    m_discount->setReadOnlyCell(closed || multi);
    m_sellRate->setVisible(!multi);
    m_sellRateStar->setVisible(multi);
    m_sellRate->setModelText(row.sellRate);
    m_sellRate->setReadOnlyCell(closed);
    m_gst->setModelText(row.gst);
    m_gst->setReadOnlyCell(closed);
    m_amount->setText(BillLineFigures::shownAmount(row).toText(2));

    for (PaymentModeRadio *radio : std::as_const(m_radios)) {
        radio->setGroupValue(row.paymentMode);
        radio->setVisible(!locked);
    }
    m_payModeText->setText(row.paymentMode.toUpper());
    m_payModeText->setVisible(locked);

    m_save->setVisible(!row.isRowSaving);
    m_spinner->setVisible(row.isRowSaving);
    // Icons change with the state only; refreshes come with every edit.
    if (m_iconsLocked != int(locked)) {
        m_iconsLocked = int(locked);
        m_save->setIcon(AppIcons::icon(locked ? AppIcons::Kind::Edit : AppIcons::Kind::Save, QColor(AppColors::grey)));
        m_save->setToolTip(locked ? QStringLiteral("Edit") : QStringLiteral("Save"));
    }
    // Alternates are offered for an open row that has a SKU; one made of spaces counts as none.
    m_alternate->setVisible(!closed && !row.skuID.trimmed().isEmpty());
    m_delete->setVisible(!closed);
    // Shown from two batch rows on, whether they are spread or not, since the same arrow opens and
    // closes them.
    m_arrow->setVisible(row.multipleBatches.size() >= 2);
    if (m_iconsMulti != int(multi)) {
        m_iconsMulti = int(multi);
        m_arrow->setIcon(AppIcons::icon(multi ? AppIcons::Kind::ArrowDropUp : AppIcons::Kind::ArrowDropDown,
                                        QColor(AppColors::grey)));
    }
    refreshBatchRows(n);
}

// Fits the batch views to the row's batch rows in three steps: views whose batch row is gone are
// removed, the others are kept with their focus and cursor, and missing ones are made. The result
// is in the order of the row's list.
void SmallSalesItemRowView::refreshBatchRows(int n)
{
    QList<std::shared_ptr<SalesMultipleBatchGridData>> listed;
    // A single batch row is not listed; the item row itself shows its figures.
    if (m_row->hasMultipleBatches && m_row->multipleBatches.size() >= 2)
        listed = m_row->multipleBatches;
    QList<SmallSalesBatchRowView *> kept;
    for (SmallSalesBatchRowView *view : std::as_const(m_batchViews)) {
        // Shared pointers compare by object, not by content, so batch rows made anew get new views
        // even when their values are the same.
        if (listed.contains(view->batchRow())) {
            kept.append(view);
            continue;
        }
        // Released first, so the navigator does not hold editors about to be destroyed. The
        // deletion is put off because this refresh may have been started by a signal from one of
        // the view's own cells; hide() takes the view off the screen meanwhile.
        view->release(m_grid->navigator());
        view->hide();
        view->deleteLater();
    }
    m_batchViews.clear();
    for (int j = 0; j < listed.size(); ++j) {
        SmallSalesBatchRowView *view = nullptr;
        for (SmallSalesBatchRowView *k : std::as_const(kept))
            if (k->batchRow() == listed.at(j))
                view = k;
        if (!view)
            view = m_grid->createMultipleBatchRow(m_row, listed.at(j), n, j, this);
        // A new view is not in the layout yet (index -1) and is placed here; a kept one moves only
        // when its position changed, so an edit does not disturb it. If A, B and C lose A, the
        // hidden A stays in the layout until it is deleted: B moves from 1 to 0, then C from 2 to
        // 1, which leaves A last.
        if (m_batchLines->indexOf(view) != j) {
            m_batchLines->removeWidget(view);
            m_batchLines->insertWidget(j, view);
            view->show();
        }
        view->refresh(n, j);
        m_batchViews.append(view);
    }
}

// --- Batch rows ---

SmallSalesBatchRowView::SmallSalesBatchRowView(SmallSalesRowActions *grid, std::shared_ptr<SalesGridData> parentRow,
                                               std::shared_ptr<SalesMultipleBatchGridData> batchRow, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_parent(parentRow), m_batchRow(std::move(batchRow))
{
    // Builds the cells at once, in the column order and widths of the item row, with blank labels
    // under the columns a batch row does not fill.
    const double width = grid->screenWidth();
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    const std::weak_ptr<SalesGridData> weakParent = parentRow;
    const std::weak_ptr<SalesMultipleBatchGridData> weakBatch = m_batchRow;
    // Handlers need both the item row and the batch row; if either is gone the signal is dropped.
    auto withRows = [weakParent, weakBatch](auto fn) {
        return [weakParent, weakBatch, fn](auto &&...args) {
            const std::shared_ptr<SalesGridData> r = weakParent.lock();
            const std::shared_ptr<SalesMultipleBatchGridData> b = weakBatch.lock();
            if (r && b)
                fn(r, b, std::forward<decltype(args)>(args)...);
        };
    };
    // Has to follow the same setting as buildCells(), or the columns after it would stand one
    // place off from the item row's.
    if (StoreSettings::isCrossSalesAllowed)
        line->addWidget(plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("Aux"), width), this));
    m_serial = plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("S.No."), width), this);
    line->addWidget(m_serial);
    line->addWidget(plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("Item Name"), width), this));
    line->addWidget(plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("Pack"), width), this));

    // Offers the stock batches of the item row. That row being spread is no hindrance here, since
    // batch rows are shown only then.
    m_batch = new SalesBatchCell(
        [weakParent]() -> QList<SalesInventoryItemData> {
            const std::shared_ptr<SalesGridData> r = weakParent.lock();
            if (!r || r->isPastRow || r->isRowSubmitted)
                return {};
            return r->sellableBatches.items();
        },
        this);
    m_batch->setObjectName(QStringLiteral("batchRow:batch"));
    m_batch->setFixedWidth(SmallSalesItemRowView::columnWidth(QStringLiteral("Batch"), width));
    m_batch->bindTo(&m_batchRow->batchSearchTextFocus);
    // A typed batch number is just stored; the grid hears of it when a suggestion is chosen. Edits
    // in the other cells of a batch row are reported to the grid at once.
    connect(m_batch, &SalesBatchCell::textEdited, this, withRows([](auto, const auto &b, const QString &text) {
                b->batchNo = text;
            }));
    connect(m_batch, &SalesBatchCell::suggestionChosen, this,
            withRows([grid](const auto &r, const auto &b, const SalesInventoryItemData &batch) {
                grid->onExpandedBatchChosen(r, b, batch);
            }));
    track(m_batch->field());
    m_batch->field()->installEventFilter(new EnterFilter(
        [this] {
            const std::shared_ptr<SalesGridData> r = m_parent.lock();
            // Without a parent row, with the list open or with batches in stock, the key goes on
            // to the cell and the grid.
            if (!r || m_batch->isListShown() || !r->sellableBatches.isEmpty())
                return false;
            m_batchRow->expiryFocus.requestFocus();
            return true;
        },
        m_batch->field()));
    line->addWidget(m_batch);

    auto textCell = [&](std::optional<GridCellFilter::Kind> filter, const QString &title, const char *name,
                        FocusHandle &handle) {
        auto *cell = new SalesGridCellEditor(filter, this);
        cell->setObjectName(QLatin1String(name));
        // No column loop follows here, so the width is set as the cell is made.
        cell->setFixedWidth(SmallSalesItemRowView::columnWidth(title, width));
        cell->bindTo(&handle);
        track(cell);
        return cell;
    };
    m_expiry = textCell(std::nullopt, QStringLiteral("Expiry"), "batchRow:expiry", m_batchRow->expiryFocus);
    m_expiry->setSelectsAllOnFocus(true);
    connect(m_expiry, &QLineEdit::textEdited, this, withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->expiry = text;
                // Expiry and MRP share this call, which names only the item row; the new text is
                // already in the batch row by then.
                grid->onBatchRowFigureEdited(r);
            }));
    line->addWidget(m_expiry);

    m_quantity = new SalesQuantityCell(this);
    m_quantity->setFixedWidth(SmallSalesItemRowView::columnWidth(QStringLiteral("Quantity"), width));
    m_quantity->bulk()->bindTo(&m_batchRow->quantityBulkFocus);
    m_quantity->loose()->bindTo(&m_batchRow->quantityLooseFocus);
    track(m_quantity->bulk());
    track(m_quantity->loose());
    connect(m_quantity->bulk(), &QLineEdit::textEdited, this,
            withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->quantityBulk = text;
                // The same handler as for the item row, here with the batch row whose quantity
                // changed.
                grid->onQuantityEdited(r, b, true);
            }));
    connect(m_quantity->loose(), &QLineEdit::textEdited, this,
            withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->quantityLoose = text;
                grid->onQuantityEdited(r, b, false);
            }));
    line->addWidget(m_quantity);

    m_mrp = textCell(std::nullopt, QStringLiteral("MRP"), "batchRow:mrp", m_batchRow->mrpFocus);
    m_mrp->setSelectsAllOnFocus(true);
    connect(m_mrp, &QLineEdit::textEdited, this, withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->mrp = text;
                grid->onBatchRowFigureEdited(r);
            }));
    line->addWidget(m_mrp);
    m_discount = textCell(GridCellFilter::Kind::Decimal, QStringLiteral("Disc%"), "batchRow:discount",
                          m_batchRow->discountFocus);
    connect(m_discount, &QLineEdit::textEdited, this, withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->discount = text;
                // Runs on after this handler has returned, and finds the typed discount already in
                // the batch row.
                fireAndForget(grid->onBatchRowDiscountEdited(r, b), QStringLiteral("compact batch-row discount"));
            }));
    line->addWidget(m_discount);
    m_sellRate = textCell(GridCellFilter::Kind::Decimal, QStringLiteral("S.Rate"), "batchRow:sellRate",
                          m_batchRow->sellRateFocus);
    connect(m_sellRate, &QLineEdit::textEdited, this, withRows([grid](const auto &r, const auto &b, const QString &text) {
                b->sellRate = text;
                grid->onBatchRowSellRateEdited(r, b);
            }));
    line->addWidget(m_sellRate);
    // GST is shown but not edited in a batch row; the editor for it stands in the item row.
    m_gst = plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("GST%"), width), this);
    m_gst->setObjectName(QStringLiteral("batchRow:gst"));
    line->addWidget(m_gst);
    m_amount = plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("Amount"), width), this);
    m_amount->setObjectName(QStringLiteral("batchRow:amount"));
    line->addWidget(m_amount);
    line->addWidget(plainLabel(QString(), SmallSalesItemRowView::columnWidth(QStringLiteral("Pay Mode"), width), this));
    line->addWidget(plainLabel(QString(), SmallSalesItemRowView::columnWidth(QString(), width), this));
    line->addStretch(1);
}

void SmallSalesBatchRowView::track(QWidget *editor)
{
    m_grid->navigator()->track(editor);
    m_tracked.append(editor);
}

// The batch cell is the only one here with a suggestion list.
bool SmallSalesBatchRowView::claimsKey(QWidget *editor, QKeyEvent *event) const
{
    return editor == m_batch->field() && m_batch->claimsKey(event);
}

// Unlike the item row's release(), this leaves the data alone and unregisters the editors only.
void SmallSalesBatchRowView::release(SalesGridNavigator *navigator)
{
    for (QWidget *editor : std::as_const(m_tracked))
        navigator->untrack(editor);
    m_tracked.clear();
}

void SmallSalesBatchRowView::refresh(int n, int j)
{
    const std::shared_ptr<SalesGridData> parent = m_parent.lock();
    // The parent decides whether the cells are locked and whether loose units may be typed, so
    // without it the view stays as it was last drawn.
    if (!parent)
        return;
    const bool closed = parent->isPastRow || parent->isRowSubmitted;
    const SalesMultipleBatchGridData &b = *m_batchRow;
    // j counts from 0: the second batch row of item row 3 has j = 1 and reads 3.2.
    m_serial->setText(QString::number(n) + QLatin1Char('.') + QString::number(j + 1));
    m_batch->setModelText(b.batchNo);
    m_batch->setReadOnlyCell(closed);
    m_expiry->setModelText(b.expiry);
    m_expiry->setReadOnlyCell(closed);
    m_quantity->bulk()->setModelText(b.quantityBulk);
    m_quantity->bulk()->setReadOnlyCell(closed);
    m_quantity->loose()->setModelText(b.quantityLoose);
    m_quantity->loose()->setReadOnlyCell(closed || !parent->selectedItem.sellLoose);
    m_mrp->setModelText(b.mrp);
    m_mrp->setReadOnlyCell(closed);
    m_discount->setModelText(b.discount);
    m_discount->setReadOnlyCell(closed);
    m_sellRate->setModelText(b.sellRate);
    m_sellRate->setReadOnlyCell(closed);
    m_gst->setText(b.gst);
    m_amount->setText(b.amount.toText(2));
}
