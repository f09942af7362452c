/*
 * Presents the invoice's row list as a table and works out which rows to redraw when the invoice
 * changes. Cell values are read from the live rows, while m_shown keeps a snapshot of each row as
 * last announced to the views. A change of the invoice starts a zero timer, and followNow then
 * compares the snapshots with the live rows and emits the removals, changes and insertions. The
 * row count comes from the snapshots, so it moves only inside those announcements. A cell's check
 * message appears only once the cell has been marked as checked; the item cell's message is set
 * from outside.
 */
#include "purchase/views/purchase_invoice_items_model.h"

#include "core/session/store_settings.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_constants.h"

#include <QTimer>

using C = PurchaseGridCol;
using M = PurchaseInvoiceItemsModel;

namespace {

// Packs a cell into one number, the row above the low 8 bits and the column within them: row 3
// with qty (4) gives 3 * 256 + 4 = 772. followNow gets the row back by shifting right by 8, so
// both places must agree.
quint64 checkKey(int row, PurchaseGridCol col)
{
    return (quint64(quint32(row)) << 8) | quint64(col);
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Decides whether a row is redrawn. A value that data() shows but that is not compared here would
// change without the view hearing of it, so a new field belongs here and in shownOf.
bool M::Shown::operator==(const Shown &o) const
{
    return texts == o.texts && pack == o.pack && skuID == o.skuID && amount == o.amount && margin == o.margin
           && lastMargin == o.lastMargin && loading == o.loading && sellLoose == o.sellLoose && newRow == o.newRow
           && std::equal(std::begin(prices), std::end(prices), std::begin(o.prices)) && messages == o.messages;
}

M::PurchaseInvoiceItemsModel(PurchaseInvoiceProvider *invoice, QObject *parent)
    : QAbstractTableModel(parent), m_invoice(invoice)
{
    m_followTimer = new QTimer(this);
    m_followTimer->setSingleShot(true);
    // With an interval of 0 the timer fires when control returns to the event loop, so a burst of
    // changes ends in a single pass.
    m_followTimer->setInterval(0);
    connect(m_followTimer, &QTimer::timeout, this, &M::followNow);
    m_switches = switches();
    m_showSales = m_switches.showDiscounts;
    if (QList<PurchaseInvoiceRowData> *list = rows())
        for (int r = 0; r < list->size(); ++r)
            m_shown.append(shownOf(r));
    if (m_invoice)
        connect(m_invoice, &ChangeNotifier::changed, this, &M::scheduleFollow);
}

PurchaseInvoiceProvider *M::invoice() const
{
    return m_invoice;
}

// Null without an invoice. Callers test for that, except shownOf, which is called only for rows
// counted from an existing list.
QList<PurchaseInvoiceRowData> *M::rows() const
{
    return m_invoice ? &m_invoice->itemsList() : nullptr;
}

PurchaseGridSwitches M::switches() const
{
    PurchaseGridSwitches s;
    s.showDiscounts = StoreSettings::showDiscountsForItems;
    if (m_invoice) {
        s.viewMode = m_invoice->isViewMode();
        s.purchaseEdit = m_invoice->isPurchaseEdit();
        s.aux = m_invoice->isAux();
    }
    return s;
}

// Turns a view's section into a logical column. With Sales hidden, the sections from its place on
// stand for the column one further along.
M::Column M::columnAt(int section) const
{
    if (!m_showSales && section >= Sales)
        return Column(section + 1);
    return Column(section);
}

// The reverse of columnAt; -1 says that Sales has no section at present.
int M::sectionOf(Column column) const
{
    if (m_showSales || column < Sales)
        return column;
    return column == Sales ? -1 : column - 1;
}

// Empty for columns outside the keyboard's single cells. That includes Sales, which holds four
// navigable cells and so has no single answer.
std::optional<PurchaseGridCol> M::navColumnOf(Column column)
{
    switch (column) {
    case ItemName:
        return C::itemName;
    case Hsn:
        return C::hsn;
    case Batch:
        return C::batch;
    case Exp:
        return C::expiry;
    case Qty:
        return C::qty;
    case Free:
        return C::free;
    case Mrp:
        return C::mrp;
    case PRate:
        return C::pRate;
    case PDisc1:
        return C::pDisc1;
    case PDisc2:
        return C::pDisc2;
    case Gst:
        return C::gst;
    default:
        return std::nullopt;
    }
}

// The four discount cells regLD, regBD, preLD and preBD all lead to Sales, so going back through
// navColumnOf does not recover them.
M::Column M::columnOf(PurchaseGridCol col)
{
    switch (col) {
    case C::itemName:
        return ItemName;
    case C::hsn:
        return Hsn;
    case C::batch:
        return Batch;
    case C::expiry:
        return Exp;
    case C::qty:
        return Qty;
    case C::free:
        return Free;
    case C::mrp:
        return Mrp;
    case C::pRate:
        return PRate;
    case C::pDisc1:
        return PDisc1;
    case C::pDisc2:
        return PDisc2;
    case C::gst:
        return Gst;
    default:
        return Sales;
    }
}

// Counts the snapshots, not the live list: the list may already have grown or shrunk, but views
// must see a new count only between the begin and end calls of followNow.
int M::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int M::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_showSales ? AllColumns : AllColumns - 1);
}

QVariant M::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QStringList &headers = PurchaseConstants::purchaseInvoiceItemHeaders;
    // The header texts are indexed by logical column, so the section is translated first; a column
    // beyond the list gets an empty header.
    const int column = columnAt(section);
    return column < headers.size() ? headers.at(column) : QString();
}

Qt::ItemFlags M::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    const Column column = columnAt(index.column());
    QList<PurchaseInvoiceRowData> *list = rows();
    // Until the next pass the live list can be shorter than the table, so a row past its end is
    // merely enabled.
    if (!list || index.row() >= list->size())
        return flags;
    const PurchaseInvoiceRowData &row = list->at(index.row());
    if (const auto col = navColumnOf(column)) {
        if (purchaseCellAllowsFocus(row, *col, m_switches))
            flags |= Qt::ItemIsEditable;
    } else if (column == Sales && m_showSales && !m_switches.viewMode) {
        flags |= Qt::ItemIsEditable;
    } else if (column == Delete && m_switches.viewMode) {
        // Replaces the flags instead of adding to them, so in view mode the delete cell is not
        // even enabled.
        flags = Qt::NoItemFlags;
    }
    return flags;
}

QVariant M::data(const QModelIndex &index, int role) const
{
    // Checked against both lists, since either can be the shorter one between a change of the
    // invoice and the pass that follows it.
    QList<PurchaseInvoiceRowData> *list = rows();
    if (!index.isValid() || !list || index.row() >= list->size() || index.row() >= m_shown.size())
        return {};
    const PurchaseInvoiceRowData &row = list->at(index.row());
    const Column column = columnAt(index.column());
    if (role == MessageRole) {
        if (column == ItemName)
            return m_itemMessages.value(index.row());
        if (const auto col = navColumnOf(column))
            return messageOf(index.row(), *col);
        return {};
    }
    if (role == LoadingRole)
        return column == Margin && row.isLastMarginLoading;
    if (role == PricesRole) {
        if (column != Sales)
            return {};
        auto price = [](double value) { return QString::number(value, 'f', 1); };
        // Four prices when the row sells loose, each loose price before its bulk price, otherwise
        // the two bulk prices; a reader must expect either length.
        if (row.sellLoose)
            return QStringList{price(row.regLoosePrice), price(row.regBulkPrice), price(row.preLoosePrice),
                               price(row.preBulkPrice)};
        return QStringList{price(row.regBulkPrice), price(row.preBulkPrice)};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (const auto col = navColumnOf(column))
        return textOf(row, *col);
    switch (column) {
    case SNo:
        return QString::number(index.row() + 1);
    case Pack:
        return row.pack;
    case Amt:
        return twoDecimals(row.amount);
    case Margin:
        // A margin of 12.5 with a last margin of 10 reads "12.50% | 10.00%", and without a last
        // margin "12.50% | --". While the last margin loads, the part after the bar stays empty.
        return twoDecimals(row.margin) + QStringLiteral("% | ")
               + (row.isLastMarginLoading ? QString()
                  : row.lastMargin      ? twoDecimals(*row.lastMargin) + QLatin1Char('%')
                                        : QStringLiteral("--"));
    default:
        return {};
    }
}

// Runs the check afresh on the live row each time, so a corrected cell loses its message without
// being unmarked. A cell not yet marked gives an empty text even when its check would fail.
QString M::messageOf(int row, PurchaseGridCol col) const
{
    QList<PurchaseInvoiceRowData> *list = rows();
    if (!list || row >= list->size() || !m_checked.contains(checkKey(row, col)))
        return {};
    return PurchaseCellChecks::check(list->at(row), col, row, m_switches.aux).value_or(QString());
}

// Emits nothing itself; followNow notices the mark through the messages in the row's snapshot.
void M::markChecked(int row, PurchaseGridCol col)
{
    m_checked.insert(checkKey(row, col));
}

// Also marks columns that have no check, which does no harm because those pass.
void M::markAllChecked()
{
    if (QList<PurchaseInvoiceRowData> *list = rows())
        for (int r = 0; r < list->size(); ++r)
            for (int c = int(C::itemName); c <= int(C::preBD); ++c)
                m_checked.insert(checkKey(r, C(c)));
}

bool M::isChecked(int row, PurchaseGridCol col) const
{
    return m_checked.contains(checkKey(row, col));
}

// An empty optional removes the row's message. As with markChecked, no signal goes out from here.
void M::setItemMessage(int row, std::optional<QString> message)
{
    if (message)
        m_itemMessages.insert(row, *message);
    else
        m_itemMessages.remove(row);
}

// Takes a copy of what a row shows, for comparison in a later pass.
M::Shown M::shownOf(int r) const
{
    const PurchaseInvoiceRowData &row = rows()->at(r);
    Shown shown;
    shown.texts.reserve(15);
    for (int c = int(C::itemName); c <= int(C::preBD); ++c)
        shown.texts.append(textOf(row, C(c)));
    shown.pack = row.pack;
    shown.skuID = row.skuID;
    shown.amount = row.amount;
    shown.margin = row.margin;
    shown.lastMargin = row.lastMargin;
    shown.loading = row.isLastMarginLoading;
    shown.sellLoose = row.sellLoose;
    shown.newRow = row.isNewRowAdded;
    shown.prices[0] = row.regLoosePrice;
    shown.prices[1] = row.regBulkPrice;
    shown.prices[2] = row.preLoosePrice;
    shown.prices[3] = row.preBulkPrice;
    if (m_itemMessages.contains(r))
        shown.messages.append(m_itemMessages.value(r));
    // Starts at hsn because the item cell's message was added above. A marked cell that passes
    // adds an empty text, so marking alone already makes the snapshot differ.
    for (int c = int(C::hsn); c <= int(C::gst); ++c)
        if (m_checked.contains(checkKey(r, C(c))))
            shown.messages.append(messageOf(r, C(c)));
    return shown;
}

void M::scheduleFollow()
{
    // A running timer is left alone rather than restarted, so steady changes cannot keep putting
    // the pass off.
    if (!m_followTimer->isActive())
        m_followTimer->start();
}

void M::followNow()
{
    // Drops a pass that is still pending, since this one covers its changes.
    m_followTimer->stop();
    ++m_passes;
    QList<PurchaseInvoiceRowData> *list = rows();
    const int now = list ? int(list->size()) : 0;
    const PurchaseGridSwitches s = switches();
    if (s.showDiscounts != m_showSales) {
        // A new column set: the whole table again.
        beginResetModel();
        // Set between the begin and end calls because columnCount and columnAt depend on
        // m_showSales. The fresh snapshots leave nothing to compare, so the pass ends after the
        // reset.
        m_switches = s;
        m_showSales = s.showDiscounts;
        m_shown.clear();
        for (int r = 0; r < now; ++r)
            m_shown.append(shownOf(r));
        endResetModel();
        Q_EMIT shapeChanged();
        return;
    }
    // These switches decide what flags() answers without altering a row's values, so a change in
    // one counts every common row as changed.
    const bool switched = s.viewMode != m_switches.viewMode || s.purchaseEdit != m_switches.purchaseEdit
                          || s.aux != m_switches.aux;
    m_switches = s;
    bool shape = switched;
    const int before = int(m_shown.size());
    // Rows are always taken off the end: going from 5 to 3 removes rows 3 and 4 along with their
    // marks and messages. If a row in the middle was deleted, the rows that moved up show as
    // changed in the comparison below.
    if (now < before) {
        beginRemoveRows({}, now, before - 1);
        m_shown.resize(now);
        m_checked.removeIf([now](quint64 key) { return int(key >> 8) >= now; });
        m_itemMessages.removeIf([now](const QHash<int, QString>::iterator it) { return it.key() >= now; });
        endRemoveRows();
        shape = true;
    }
    // Changed rows are told as runs, so one edit redraws one row.
    const int common = std::min(before, now);
    const int lastColumn = columnCount() - 1;
    int runStart = -1;
    // Closes the open run, if there is one. With rows 2, 3 and 5 of 7 changed, row 4 closes the
    // run 2 to 3 and row 6 closes 5 to 5.
    auto flush = [&](int end) {
        if (runStart < 0)
            return;
        Q_EMIT dataChanged(index(runStart, 0), index(end, lastColumn));
        Q_EMIT rowsRedrawn(runStart, end);
        runStart = -1;
    };
    for (int r = 0; r < common; ++r) {
        Shown shown = shownOf(r);
        const bool changed = switched || !(shown == m_shown.at(r));
        if (changed) {
            // The snapshot is replaced before its run is announced, so the stored state is already
            // current when views react.
            m_shown[r] = std::move(shown);
            if (runStart < 0)
                runStart = r;
        } else {
            flush(r - 1);
        }
    }
    // Announces a run that reaches the last common row, which no unchanged row has closed. With no
    // common rows there is no run and nothing is emitted.
    flush(common - 1);
    if (now > before) {
        beginInsertRows({}, before, now - 1);
        for (int r = before; r < now; ++r)
            m_shown.append(shownOf(r));
        endInsertRows();
        shape = true;
    }
    // Comes last and at most once per pass, when the row count and the switches already hold their
    // new values.
    if (shape)
        Q_EMIT shapeChanged();
}
