/*
 * Shows one order row as editable grid cells and passes the edits on to the provider. The widget
 * holds an index into the provider's rows and not the row itself, so its owner must keep the index
 * right with setIndex and call refresh after changes. Data goes out through the edit callbacks and
 * comes back through refresh, which writes the stored row into the cells. A row with two or more
 * batches shows asterisks and can unfold one line for each batch. Enter leads from item to batch
 * to packs, then to loose units where the product allows them, and on to the next row.
 */
#include "transfer/views/table_row_widget.h"

#include "core/calculations/number_text.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/table_header.h"
#include "transfer/views/transfer_controls.h"
#include "widgets/app_icons.h"
#include "widgets/focus_helper.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Transfer::BatchInventory;
using Transfer::Product;
using Transfer::TransferOrderItem;

namespace {

const QString kMultiple = QStringLiteral("*");

// Never a suggestion: neither box offers to create anything.
Product noProduct()
{
    Product product;
    product.skuID = QStringLiteral("\x01no create-new");
    return product;
}

QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #c62828; font-size: 10px;"));
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    // An absent or empty error hides the label, and a hidden label takes no height in the row.
    label->setVisible(error && !error->isEmpty());
}

// Spaces around the number are dropped, and text that is not accepted as a whole number counts as
// 0.
qint64 wholeOrZero(const QString &text)
{
    return NumberText::toWhole(text.trimmed()).value_or(0);
}

QString twoDecimals(double value)
{
    return Money::fromDouble(value).toText(2);
}

// A cell and the red line under it.
QWidget *withError(QWidget *cell, QLabel *error, QWidget *parent)
{
    // The layout makes the cell and its label children of this box, whatever parent they were
    // created with.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(cell);
    column->addWidget(error);
    return box;
}

} // namespace

// Filters the batch numbers for the text typed, in the order of the batches. With "AB12" and
// "CD34", an empty text offers nothing, a single space offers both and "b1" offers only "AB12".
// Trimming only decides whether the text is blank; otherwise it is matched as typed, spaces
// included.
QStringList TableRowWidget::batchOptions(const QList<BatchInventory> &batches, const QString &text)
{
    QStringList options;
    if (text.isEmpty())
        return options;
    const bool all = text.trimmed().isEmpty();
    for (const BatchInventory &batch : batches)
        if (all || batch.batchNo.contains(text, Qt::CaseInsensitive))
            options.append(batch.batchNo);
    return options;
}

TableRowWidget::TableRowWidget(qsizetype index, TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_index(index), m_provider(provider)
{
    setObjectName(QStringLiteral("transferRow"));
    // The callbacks hold this guarded pointer, so one that runs after the row has been deleted
    // finds null instead of a dead object.
    const QPointer<TableRowWidget> self(this);
    const double h = Responsive::windowSize(this).height();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(4, 2, 4, 2);
    outer->addLayout(line);

    m_check = new CustomCheckbox(false, [self](bool value) {
        if (self)
            self->m_provider.updateCheckbox(self->m_index, value);
    }, this);
    m_check->setObjectName(QStringLiteral("rowCheckbox"));
    // The tick box, the expander and the delete button refuse the focus, so the keyboard stays
    // among the text cells.
    m_check->setFocusPolicy(Qt::NoFocus);
    m_number = new QLabel(this);

    // The item cell: the provider's current suggestions, shown with their stock.
    m_item = new CommonSearch<Product>(
        [self](QString text) -> QCoro::Task<QList<Product>> {
            // The text only decides whether to offer anything. The matching is done by the
            // provider's search, which the textEdited handler below starts, so this list may still
            // be the earlier one until refresh reloads it.
            QList<Product> options;
            if (self && !text.isEmpty())
                options = self->m_provider.productSuggestions;
            co_return options;
        },
        [](const Product &product) { return product.productName; },
        [self](const Product &product) {
            if (self)
                self->m_provider.onSelectItem(product, self->m_index, self);
        },
        noProduct(), {},
        [h](QWidget *context, CommonSearch<Product>::ChooseFn choose, QList<Product> options) -> QWidget * {
            // The cast relies on the search handing itself over as the context; its field and
            // highlighted place are needed for the list.
            auto *box = static_cast<CommonSearchBase *>(context);
            auto rows = [](int, const Product &product, bool highlighted, CommonSearch<Product>::ChooseFn) {
                // The two totals follow the name, joined by a bar: 12 and 5 read "12|5".
                auto *row = new QLabel(product.productName + QStringLiteral("   ")
                                       + QString::number(product.totalQuantity) + QLatin1Char('|')
                                       + QString::number(product.totalTablets));
                row->setWordWrap(true);
                row->setContentsMargins(8, 4, 8, 4);
                // Without this a label does not paint its background role, and the highlight would
                // not show.
                row->setAutoFillBackground(true);
                if (highlighted)
                    row->setBackgroundRole(QPalette::Highlight);
                return static_cast<QWidget *>(row);
            };
            // The two sizes come from the window height read when the row was built and are cut to
            // whole pixels: a height of 1080 gives 32 and 324.
            return CommonSearch<Product>::buildAdaptiveOptionsView(box->field(), box->highlightedIndex(), rows,
                                                                   std::move(choose), std::move(options),
                                                                   int(h * 0.03), box, int(h * 0.3));
        },
        this);
    m_item->setObjectName(QStringLiteral("itemSearch"));
    m_item->field()->setObjectName(QStringLiteral("itemField"));
    m_item->field()->setPlaceholderText(QStringLiteral("Search item"));
    // textEdited is emitted for the user's typing but not for setText, so a text written by
    // refresh starts no search.
    connect(m_item->field(), &QLineEdit::textEdited, this, [self](const QString &text) {
        if (!self || self->m_index >= self->m_provider.orderItems.size())
            return;
        TransferOrderItem &row = self->m_provider.orderItems[self->m_index];
        // The row takes the text before the search starts. A refresh during the search then finds
        // the field and the row equal and leaves the field and its cursor alone.
        row.itemName = text;
        row.itemError.reset();
        self->m_itemError->hide();
        self->m_provider.onSearchItem(text, self);
    });
    // Enter without a list open: the batch cell next (a product taken moves on to the bulk cell).
    connect(m_item->field(), &QLineEdit::returnPressed, this, [self] {
        if (self && self->batchField() && FocusHelper::canTakeFocus(self->batchField()))
            self->batchField()->setFocus(Qt::OtherFocusReason);
    });
    m_itemError = errorLabel(this);
    m_pack = new QLabel(this);

    // The batch cell: a search over the SKU's batches, or "*" for several.
    m_batchStack = new QStackedWidget(this);
    m_batch = new CommonSearch<QString>(
        [self](QString text) -> QCoro::Task<QList<QString>> {
            QList<QString> options;
            // The choice comes from the batches already held for the row's SKU. While there are
            // none, the list is empty.
            if (self && self->item())
                options = batchOptions(self->m_provider.batchesBySku.value(self->item()->product.skuID), text);
            co_return options;
        },
        [](const QString &batchNo) { return batchNo; },
        [self](const QString &batchNo) {
            if (self)
                self->m_provider.selectBatch(self->m_index, batchNo);
        },
        QString(), {}, {}, m_batchStack);
    m_batch->setObjectName(QStringLiteral("batchSearch"));
    m_batch->field()->setObjectName(QStringLiteral("batchField"));
    connect(m_batch->field(), &QLineEdit::returnPressed, this, [self] {
        if (self && FocusHelper::canTakeFocus(self->bulkField()))
            self->bulkField()->setFocus(Qt::OtherFocusReason);
    });
    m_batchText = new QLabel(m_batchStack);
    m_batchText->setObjectName(QStringLiteral("batchText"));
    m_batchStack->addWidget(m_batch);
    m_batchStack->addWidget(m_batchText);
    m_batchError = errorLabel(this);
    m_expiry = new QLabel(this);

    // Packs " | " loose units.
    auto *quantity = new QWidget(this);
    auto *quantityColumn = new QVBoxLayout(quantity);
    quantityColumn->setContentsMargins(0, 0, 0, 0);
    quantityColumn->setSpacing(0);
    auto *pair = new QHBoxLayout;
    m_bulk = new CustomTextField([self](QString text) { if (self) self->bulkEdited(text); },
                                 [self] { if (self) self->bulkSubmitted(); }, quantity);
    m_bulk->field()->setObjectName(QStringLiteral("bulkField"));
    m_loose = new CustomTextField([self](QString text) { if (self) self->looseEdited(text); },
                                  [self] { if (self) self->looseSubmitted(); }, quantity);
    m_loose->field()->setObjectName(QStringLiteral("looseField"));
    pair->addWidget(m_bulk);
    pair->addWidget(new QLabel(QStringLiteral(" | "), quantity));
    pair->addWidget(m_loose);
    quantityColumn->addLayout(pair);
    m_quantityError = errorLabel(quantity);
    m_quantityError->setObjectName(QStringLiteral("quantityError"));
    quantityColumn->addWidget(m_quantityError);

    m_mrp = new QLabel(this);
    m_effPrice = new QLabel(this);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("rowAmount"));
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("expandToggle"));
    m_expand->setAutoRaise(true);
    m_expand->setFocusPolicy(Qt::NoFocus);
    connect(m_expand, &QToolButton::clicked, this, [self] {
        if (self)
            self->m_provider.toggleExpanded(self->m_index);
    });
    // The row only asks for its removal; the provider owns the list and decides what happens to
    // it.
    m_delete = new DeleteIconButton([self] {
        if (self)
            self->m_provider.removeItem(self->m_index);
    }, 18, this);
    m_delete->setObjectName(QStringLiteral("rowDelete"));
    m_delete->setFocusPolicy(Qt::NoFocus);

    // These twelve cells stand in the order of the Column enum. They meet the header's titles and
    // widths by position alone, so a cell added or moved here must be added or moved there too.
    TransferGridColumns::addCells(line, {m_check, m_number, withError(m_item, m_itemError, this), m_pack,
                                         withError(m_batchStack, m_batchError, this), m_expiry, quantity, m_mrp,
                                         m_effPrice, m_amount, m_expand, m_delete});
    m_lines = new QWidget(this);
    m_lines->setObjectName(QStringLiteral("batchLines"));
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(0);
    m_lines->hide();
    outer->addWidget(m_lines);
    outer->addWidget(new CommonRowDivider(this));
    // Fills the cells at once, so a new row does not wait for the first notification.
    refresh();
}

// Gives null when the index lies outside the provider's list, as it can after rows were removed
// and before setIndex is called. The pointer leads into that list, so it must not be kept across a
// call that adds or removes rows.
const TransferOrderItem *TableRowWidget::item() const
{
    if (m_index < 0 || m_index >= m_provider.orderItems.size())
        return nullptr;
    return &m_provider.orderItems.at(m_index);
}

// Only stores the index. The row number and the numbers of the batch lines follow at the next
// refresh.
void TableRowWidget::setIndex(qsizetype index)
{
    m_index = index;
}

QLineEdit *TableRowWidget::itemField() const { return m_item->field(); }
QLineEdit *TableRowWidget::batchField() const { return m_batch->field(); }
QLineEdit *TableRowWidget::bulkField() const { return m_bulk->field(); }
QLineEdit *TableRowWidget::looseField() const { return m_loose->field(); }
CommonSearchBase *TableRowWidget::itemSearch() const { return m_item; }
CommonSearchBase *TableRowWidget::batchSearch() const { return m_batch; }
QLabel *TableRowWidget::quantityErrorLabel() const { return m_quantityError; }
QList<QStringList> TableRowWidget::batchLineTexts() const { return m_lineTexts; }

// Writes the stored row into the cells and changes nothing in the provider's data. A row that is
// gone leaves the cells as they are.
void TableRowWidget::refresh()
{
    const TransferOrderItem *row = item();
    if (!row)
        return;
    const bool viewMode = m_provider.isViewMode;
    // Three cases follow from the number of chosen batches: none leaves expiry and prices blank,
    // one shows its own values, and two or more show asterisks and the expander.
    const bool several = row->selectedBatches.size() >= 2;
    m_number->setText(QString::number(m_index + 1));

    m_check->setValue(row->isSelected);
    // A row without an item name gets an empty callback, so its box cannot mark the row as ticked
    // in the provider. The callback is set anew at each refresh, because the name may have come or
    // gone since.
    m_check->setOnChanged(row->itemName.isEmpty() ? std::function<void(bool)>() : [this](bool value) {
        m_provider.updateCheckbox(m_index, value);
    });
    m_check->setVisible(!viewMode);
    m_delete->setVisible(!viewMode);

    QLineEdit *itemField = m_item->field();
    // Equal text is not written again, since setText moves the cursor to the end and would disturb
    // someone typing in the middle of a name.
    if (itemField->text() != row->itemName) {
        // Text put in from the row is no search: the box asks for nothing.
        const QSignalBlocker quiet(itemField);
        itemField->setText(row->itemName);
        // A long name then shows its beginning; a field being typed in keeps its cursor.
        if (!itemField->hasFocus())
            itemField->setCursorPosition(0);
    }
    itemField->setReadOnly(viewMode);
    showError(m_itemError, row->itemError);
    // New suggestions of the provider's search: the open box shows them.
    if (itemField->hasFocus() && m_shownSuggestions != m_provider.productSuggestions) {
        // The list is remembered, so later notifications with the same suggestions do not reload
        // the open box.
        m_shownSuggestions = m_provider.productSuggestions;
        m_item->reloadOptions();
    }
    m_pack->setText(row->product.pack);

    // The batch can be edited only outside view mode and with fewer than two batches chosen.
    // Otherwise the plain label takes the place of the search.
    const bool batchAsText = viewMode || several;
    m_batchText->setText(several ? kMultiple : row->batch);
    m_batchStack->setCurrentWidget(batchAsText ? static_cast<QWidget *>(m_batchText) : m_batch);
    if (m_batch->field()->text() != row->batch) {
        const QSignalBlocker quiet(m_batch->field());
        m_batch->field()->setText(row->batch);
    }
    showError(m_batchError, row->batchError);

    // Set only for exactly one batch, so the lines below need no further check of the count.
    const Transfer::SelectedBatch *only = row->selectedBatches.size() == 1 ? &row->selectedBatches.first() : nullptr;
    m_expiry->setText(several ? kMultiple : only ? only->batch.expiryMMYY() : QString());
    m_mrp->setText(several ? kMultiple : only ? twoDecimals(only->batch.mrp) : QString());
    m_effPrice->setText(several ? kMultiple : only ? twoDecimals(only->batch.effectivePrice) : QString());
    // The amount stays a real total even when the other cells show asterisks.
    m_amount->setText(row->totalAmount().toText(2));

    m_bulk->setText(row->bulkQuantity);
    m_loose->setText(row->looseQuantity);
    m_bulk->setReadOnly(viewMode);
    // Loose units can be typed only for a product sold loose. bulkSubmitted tests the same two
    // conditions before it sends the focus here.
    m_loose->setReadOnly(viewMode || !row->product.sellLoose);
    showError(m_quantityError, row->quantityError);

    m_expand->setVisible(several);
    m_expand->setIcon(AppIcons::icon(row->isExpanded ? AppIcons::Kind::ChevronUp : AppIcons::Kind::ChevronDown));
    rebuildBatchLines(*row);
}

// Works out the texts of the batch lines first and builds widgets only when they differ from the
// last ones, since refresh calls this each time.
void TableRowWidget::rebuildBatchLines(const TransferOrderItem &row)
{
    QList<QStringList> texts;
    // Uses the same limit of two as refresh: a row left expanded with a single batch shows no
    // lines.
    if (row.isExpanded && row.selectedBatches.size() >= 2) {
        const qint64 packSize = row.product.packSize();
        for (qsizetype i = 0; i < row.selectedBatches.size(); ++i) {
            const Transfer::SelectedBatch &chosen = row.selectedBatches.at(i);
            const double price = chosen.batch.effectivePrice;
            // The effective price is for a pack, so a loose unit costs the price divided by the
            // pack size. With a price of 100, a pack of 10, 2 packs and 3 loose units, the parts
            // are 200 and 30 and the line shows 230.00. Each part becomes Money before the sum.
            const Money amount = Money::fromDouble(chosen.quantityBulk * price)
                + Money::fromDouble(chosen.quantityLoose * (price / double(packSize)));
            // The twelve texts stand in the order of the Column enum. The second batch of the
            // third row is numbered "3.2", and 2 packs with 3 loose units read "2 | 3".
            texts.append({QString(), QString::number(m_index + 1) + QLatin1Char('.') + QString::number(i + 1),
                          QString(), QString(), chosen.batch.batchNo, chosen.batch.expiryMMYY(),
                          QString::number(chosen.quantityBulk) + QStringLiteral(" | ")
                              + QString::number(chosen.quantityLoose),
                          twoDecimals(chosen.batch.mrp), twoDecimals(price), amount.toText(2), QString(), QString()});
        }
    }
    m_lines->setVisible(!texts.isEmpty());
    // The texts contain the row number, so a row that has moved gets its lines built again too.
    if (texts == m_lineTexts)
        return;
    m_lineTexts = texts;
    // takeAt hands over the layout item without deleting anything, so both the line's widget and
    // the item have to be deleted here.
    while (QLayoutItem *old = m_linesLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const QStringList &cells : texts) {
        auto *lineWidget = new QWidget(m_lines);
        auto *layout = new QHBoxLayout(lineWidget);
        // The side margins equal those of the main line, which keeps the columns of both aligned.
        layout->setContentsMargins(4, 0, 4, 0);
        QList<QWidget *> labels;
        for (const QString &cell : cells)
            labels.append(new QLabel(cell, lineWidget));
        TransferGridColumns::addCells(layout, labels);
        m_linesLayout->addWidget(lineWidget);
    }
}

// Passes the packs as typed, together with the loose units read from the other box. With "5" typed
// and no number in the loose box, the provider gets "5" and "0". When it refuses the pair, the
// error popup appears.
void TableRowWidget::bulkEdited(const QString &text)
{
    if (m_index >= m_provider.orderItems.size())
        return;
    // Cleared before the update, so that an error set during the update is kept.
    m_provider.orderItems[m_index].quantityError.reset();
    const QString loose = QString::number(wholeOrZero(m_loose->field()->text()));
    if (!m_provider.updateItemQuantity(m_index, text, loose))
        Transfer::ErrorPopup::show(this);
}

void TableRowWidget::looseEdited(const QString &text)
{
    if (m_index >= m_provider.orderItems.size())
        return;
    m_provider.orderItems[m_index].quantityError.reset();
    // The packs are normalised to a whole number here, while the loose units go out as typed, the
    // mirror image of bulkEdited.
    const QString bulk = QString::number(wholeOrZero(m_bulk->field()->text()));
    if (!m_provider.updateItemQuantity(m_index, bulk, text))
        Transfer::ErrorPopup::show(this);
}

// Enter moves to the loose box only where refresh has left it editable; otherwise the row counts
// as finished.
void TableRowWidget::bulkSubmitted()
{
    const TransferOrderItem *row = item();
    if (row && row->product.sellLoose && !m_provider.isViewMode) {
        FocusHelper::requestFocusSafely(looseField());
        return;
    }
    toNextRowOrAdd();
}

void TableRowWidget::looseSubmitted()
{
    toNextRowOrAdd();
}

// Ends the row. With two rows, Enter in the first asks for the item cell of index 1, and Enter in
// the second adds a row. The widget knows no other rows, so it sends the request through the
// provider's signal instead of moving the focus itself.
void TableRowWidget::toNextRowOrAdd()
{
    if (m_index == m_provider.orderItems.size() - 1)
        m_provider.addItem();
    else
        Q_EMIT m_provider.itemFocusRequested(m_index + 1);
}
