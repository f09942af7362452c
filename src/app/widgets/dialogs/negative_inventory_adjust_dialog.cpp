/*
 * Shows the session's negative-stock rows as a grid, with two editable entries per row. The row
 * list in NegativeinventoryProvider is the shared state: the constructor writes proposals into it,
 * buildTable copies them into the inputs, and each edit goes back to the row before its balances
 * and marks are recomputed from there. Widgets and rows are paired by index, so the list must keep
 * its order while the dialog is open. Update checks the rows and awaits the opener's action, which
 * ends the dialog through closeWith; show then reads the stored value and disposes of the dialog.
 */
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"

#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/dialog_await.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/negative_inventory_adjustment.h"
#include "widgets/styles.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

using Adjustment = NegativeInventoryAdjustment;

constexpr double kMaxWidth = 1000;
constexpr double kWidthFactor = 0.85;
// Relative column widths, in the order of the Column enum. They add up to 18, the divisor
// buildTable uses for the entry width, so a change here must be carried over there.
constexpr int kShares[NegativeInventoryAdjustDialog::ColumnCount] = {1, 3, 2, 2, 2, 2, 2, 2, 2};
const char *const kHeadings[NegativeInventoryAdjustDialog::ColumnCount] = {
    "S.No",
    "Item Name",
    "Pack",
    "Batch",
    "Bought\nQuantity",
    "Negative\nBulk|Loose",
    "Adjust Now\nBulk|Loose",
    "Balance -ve\nBulk|Loose",
    "Balance Qty\nBulk|Loose",
};

// The content builder hands over an empty widget because the real content needs members that do
// not exist yet while the base class is being constructed; the constructor fills body()
// afterwards.
CommonPopupDialog::Params paramsFor(double width, std::function<void(CommonPopupDialog &)> onClose)
{
    CommonPopupDialog::Params params;
    params.title = QStringLiteral("Adjust Negative Inventory");
    params.contentBuilder = [] { return new QWidget; };
    // For a width of 800 this gives 680; for 1,200 the share would be 1,020, so the cap of 1,000
    // applies.
    params.onClose = std::move(onClose);
    // 85% of the opener's window, at most 1,000, and never wider than the window it covers.
    params.maxWidth = qMin(kMaxWidth, kWidthFactor * width);
    // The 85% share is already worked into maxWidth, so no second reduction is asked for here.
    params.widthFactor = 1.0;
    return params;
}

// Puts an entry in its broken or normal look. Passing no error also clears the tooltip and the red
// border left by an earlier one, so refreshRow can call it after each edit without tracking the
// previous state.
void markEntry(QLineEdit *input, const std::optional<QString> &error)
{
    input->setProperty("broken", error.has_value());
    input->setToolTip(error.value_or(QString()));
    input->setStyleSheet(error ? QStringLiteral("QLineEdit { border: 1px solid #F44336; border-radius: 4px;"
                                                " background: #FFEBEE; color: black; padding: 4px; }")
                               : QStringLiteral("QLineEdit { border: 1px solid #7F7F7F; border-radius: 4px;"
                                                " background: white; color: black; padding: 4px; }"));
}

QLabel *cellLabel(const QString &text, QWidget *parent, bool heading = false)
{
    auto *label = new QLabel(text, parent);
    // Names and batch numbers come from data, so characters such as "<" must be shown as typed and
    // not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    TextStyle{Qt::black, heading ? 14.0 : 13.0, heading ? 700 : 400}.applyTo(label);
    return label;
}

} // namespace

// The order matters: the proposals have to be in the rows before buildTable runs, because the
// inputs take their first text from the rows.
NegativeInventoryAdjustDialog::NegativeInventoryAdjustDialog(double width, UpdateAction onUpdate, QWidget *context)
    : CommonPopupDialog(context, paramsFor(width, [](CommonPopupDialog &popup) { popup.reject(); })),
      m_width(width),
      m_onUpdate(std::move(onUpdate))
{
    setVeilColor(QColor(0, 0, 0, 138));
    NegativeinventoryProvider::session().negativeInventoryDialogKey = this;
    Adjustment::proposeEntries(NegativeinventoryProvider::session().dummyBatchInventory);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildTable());
    m_update = new HighlightedButton(QColor(AppColors::teal), [this] { return handleUpdate(); },
                                     QStringLiteral("Update"), false, body());
    m_update->setObjectName(QStringLiteral("negativeInventoryUpdate"));
    m_update->setFixedWidth(200);
    column->addWidget(m_update, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Drops the provider's pointer to this dialog as soon as it finishes, by accept or reject, and
    // so before the later deletion. The provider is looked up only if it still exists.
    connect(this, &QDialog::finished, this, [] {
        if (SharedStates::exists<NegativeinventoryProvider>())
            NegativeinventoryProvider::session().negativeInventoryDialogKey = nullptr;
    });
    // The table and button were added after the base constructor ran, so the card is laid out
    // again with its real content.
    layoutCard();
}

void NegativeInventoryAdjustDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // The first proposal is where the clerk types, ready to be overwritten; after the
    // card's own focus request, which the popup queues as it shows.
    if (m_rows.isEmpty() || !m_rows.first().bulk)
        return;
    QLineEdit *first = m_rows.first().bulk;
    // The input is the timer's context object, so the call is dropped if the dialog is destroyed
    // before it fires. If the dialog was merely hidden by then, the visibility test keeps it from
    // taking the focus.
    QTimer::singleShot(0, first, [first] {
        if (!first->isVisible())
            return;
        first->setFocus(Qt::PopupFocusReason);
        first->selectAll();
    });
}

// The form's pointer clears itself as the dialog goes.
NegativeInventoryAdjustDialog::~NegativeInventoryAdjustDialog() = default;

// Grid row 0 holds the headings and row 1 the rule below them. Data row r sits at grid row 2 + 2r,
// with its separator one below: the third row (r = 2) is at 6 and its line would be at 7. The last
// row gets no line.
QWidget *NegativeInventoryAdjustDialog::buildTable()
{
    auto *table = new QWidget(body());
    table->setObjectName(QStringLiteral("negativeInventoryTable"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    for (int c = 0; c < ColumnCount; ++c) {
        grid->setColumnStretch(c, kShares[c]);
        QLabel *heading = cellLabel(QString::fromUtf8(kHeadings[c]), table, true);
        m_headings.append(heading);
        grid->addWidget(heading, 0, c);
    }
    auto *underHeadings = new QFrame(table);
    underHeadings->setFrameShape(QFrame::HLine);
    underHeadings->setStyleSheet(QStringLiteral("color: #7F7F7F;"));
    grid->addWidget(underHeadings, 1, 0, 1, ColumnCount);

    // Entries are 60 to 80 wide, two of them in a column of share 2.
    const double tableWidth = qMin(kMaxWidth, kWidthFactor * m_width) - 40;
    const int entryWidth = qBound(60, qRound(tableWidth * 2 / 18 / 2 - 8), 80);
    // At most nine digits keeps a typed value within a 32-bit integer and rules out signs and
    // decimals. Zero digits are allowed too, so an emptied entry is still acceptable input and
    // Enter still emits returnPressed there.
    static const QRegularExpression digits(QStringLiteral("[0-9]{0,9}"));

    const QList<DummyBatchInventory> &rows = NegativeinventoryProvider::session().dummyBatchInventory;
    for (int r = 0; r < rows.size(); ++r) {
        const DummyBatchInventory &row = rows.at(r);
        const int gridRow = 2 + 2 * r;
        RowWidgets widgets;
        // These six texts fill the columns SerialNo to Negative, in enum order. The two balance
        // columns lie past the end of the list and start empty until refreshRow fills them.
        const QStringList fixed{QString::number(r + 1),
                                row.medicineName,
                                row.pack,
                                row.batchNo,
                                QString::number(row.boughtQuantity),
                                QString::number(row.quantityToAdjust) + QStringLiteral(" | ")
                                    + QString::number(row.tabletsToAdjust)};
        for (int c = 0; c < ColumnCount; ++c) {
            if (c == AdjustNow) {
                // The null placeholder keeps labels indexed by Column, so the balance columns
                // after this one can be looked up directly.
                widgets.labels.append(nullptr);
                continue;
            }
            QLabel *label = cellLabel(c < fixed.size() ? fixed.at(c) : QString(), table);
            widgets.labels.append(label);
            grid->addWidget(label, gridRow, c);
        }

        auto *entries = new QWidget(table);
        auto *entryRow = new QHBoxLayout(entries);
        entryRow->setContentsMargins(0, 0, 0, 0);
        entryRow->setSpacing(2);
        auto makeEntry = [&](const QString &text, const QString &name) {
            auto *input = new QLineEdit(entries);
            input->setObjectName(name + QString::number(r));
            input->setValidator(new QRegularExpressionValidator(digits, input));
            input->setInputMethodHints(Qt::ImhDigitsOnly);
            input->setAlignment(Qt::AlignCenter);
            input->setFixedWidth(entryWidth);
            input->setText(text);
            markEntry(input, std::nullopt);
            // Connected only after setText, so the first fill does not count as an edit. The row
            // index is captured by value because the connection outlives this loop.
            connect(input, &QLineEdit::textChanged, this, [this, r] { entryChanged(r); });
            // Enter in an entry updates, as the button does, so the keys never leave the entries.
            connect(input, &QLineEdit::returnPressed, this, [this] {
                // The button is created after the table, so the pointer is null until the
                // constructor gets that far.
                if (m_update)
                    fireAndForget(m_update->runAction(), QStringLiteral("negative inventory update"));
            });
            return input;
        };
        widgets.bulk = makeEntry(row.bulkAdjustController, QStringLiteral("bulkAdjust"));
        widgets.loose = makeEntry(row.looseAdjustController, QStringLiteral("looseAdjust"));
        entryRow->addStretch(1);
        entryRow->addWidget(widgets.bulk);
        entryRow->addWidget(cellLabel(QStringLiteral("|"), entries));
        entryRow->addWidget(widgets.loose);
        entryRow->addStretch(1);
        grid->addWidget(entries, gridRow, AdjustNow);

        if (r + 1 < rows.size()) {
            auto *line = new QFrame(table);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #BFBFBF;"));
            grid->addWidget(line, gridRow + 1, 0, 1, ColumnCount);
        }
        // The widgets must be in m_rows before refreshRow is called, since it returns early for an
        // index it cannot find there.
        m_rows.append(widgets);
        refreshRow(r);
    }
    return table;
}

// Stores both texts of the row, whichever of the two changed, and then recomputes from the stored
// row. The bounds are tested against both lists because the provider's list can change
// independently of the widgets.
void NegativeInventoryAdjustDialog::entryChanged(int row)
{
    QList<DummyBatchInventory> &rows = NegativeinventoryProvider::session().dummyBatchInventory;
    if (row < 0 || row >= rows.size() || row >= m_rows.size())
        return;
    rows[row].bulkAdjustController = m_rows.at(row).bulk->text();
    rows[row].looseAdjustController = m_rows.at(row).loose->text();
    refreshRow(row);
}

// Reads the entries from the stored row and not from the inputs, so a caller that changes an input
// must store its text first. It never sets an input's text, so it cannot trigger entryChanged
// again.
void NegativeInventoryAdjustDialog::refreshRow(int row)
{
    const QList<DummyBatchInventory> &rows = NegativeinventoryProvider::session().dummyBatchInventory;
    if (row < 0 || row >= rows.size() || row >= m_rows.size())
        return;
    const DummyBatchInventory &entry = rows.at(row);
    const RowWidgets &widgets = m_rows.at(row);
    widgets.labels.at(BalanceNegative)->setText(Adjustment::pairText(Adjustment::negativeBalance(entry)));
    widgets.labels.at(BalanceQty)->setText(Adjustment::pairText(Adjustment::incomingBalance(entry)));
    markEntry(widgets.bulk, Adjustment::bulkError(entry));
    markEntry(widgets.loose, Adjustment::looseError(entry));
}

// Does not stop at the first broken row: each one is refreshed, so the user sees all the marks at
// once. With no rows the result is true and the update action still runs.
bool NegativeInventoryAdjustDialog::validateAll()
{
    bool valid = true;
    const QList<DummyBatchInventory> &rows = NegativeinventoryProvider::session().dummyBatchInventory;
    for (int r = 0; r < m_rows.size() && r < rows.size(); ++r) {
        refreshRow(r);
        valid = Adjustment::isValid(rows.at(r)) && valid;
    }
    return valid;
}

// m_loading is the flag handleUpdate tests to refuse a second run; the button only displays the
// state.
void NegativeInventoryAdjustDialog::setLoading(bool loading)
{
    m_loading = loading;
    m_update->setLoading(loading);
}

// Reached from the button and from Enter in an entry, so the loading test guards both routes. A
// failed validation returns before loading is set, leaving the dialog ready for corrections.
QCoro::Task<void> NegativeInventoryAdjustDialog::handleUpdate()
{
    if (m_loading)
        co_return;
    if (!validateAll())
        co_return;
    setLoading(true);
    // The action may suspend for a long time, and the dialog can be gone when it resumes. After
    // the await the dialog is reached only through this pointer, which turns null on deletion.
    QPointer<NegativeInventoryAdjustDialog> self(this);
    // Held by this frame: the action may close and delete the dialog.
    UpdateAction action = m_onUpdate;
    // Exceptions end here in the log and are not passed on to the button or to Enter. The dialog
    // then stays open with its entries, ready for another try.
    try {
        if (action)
            co_await action(self);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error updating negative inventory: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        Logger::writeLog(QStringLiteral("Error updating negative inventory: unknown error"));
    }
    // A dialog the action has closed is hidden and keeps its loading flag, so a late Update on it
    // does nothing. One still open is released for another run.
    if (self && self->isVisible())
        self->setLoading(false);
}

void NegativeInventoryAdjustDialog::closeWith(QVariant value)
{
    // Stored before accept(), because accepting ends the wait in show(), which then reads this
    // value.
    m_closedWith = std::move(value);
    accept();
}

// Null for a row outside the table, as with looseInput; callers have to check.
QLineEdit *NegativeInventoryAdjustDialog::bulkInput(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).bulk : nullptr;
}

QLineEdit *NegativeInventoryAdjustDialog::looseInput(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).loose : nullptr;
}

QString NegativeInventoryAdjustDialog::cellText(int row, Column column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    const RowWidgets &widgets = m_rows.at(row);
    // This column has a null label, so its text is put together from the two inputs and must be
    // handled before the label lookup below.
    if (column == AdjustNow)
        return widgets.bulk->text() + QStringLiteral("|") + widgets.loose->text();
    return widgets.labels.at(column)->text();
}

QString NegativeInventoryAdjustDialog::headingText(Column column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings.at(column)->text() : QString();
}

// The result is empty in two cases: the dialog was closed without closeWith, or it was destroyed
// while waiting, for instance along with its parent window.
QCoro::Task<std::optional<QVariant>> NegativeInventoryAdjustDialog::show(QWidget *context, double width,
                                                                        UpdateAction onUpdate)
{
    auto *dialog = new NegativeInventoryAdjustDialog(width, std::move(onUpdate), context);
    QPointer<NegativeInventoryAdjustDialog> guard(dialog);
    co_await awaitDialog(dialog);
    std::optional<QVariant> value;
    if (guard) {
        value = guard->closedWith();
        // Deferred deletion, because closeWith may have been called from inside handleUpdate,
        // which still looks at the dialog when the action returns.
        guard->deleteLater();
    }
    co_return value;
}
