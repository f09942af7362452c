/*
 * Shows the past returns as cards and keeps them in step with the controller's history model. A
 * change notice reaches buildView(), which compares a fresh snapshot with the one drawn last and
 * passes the day, total and page to the history frame when they differ. The frame gets buildRows()
 * as its callback for making the cards of a range of records. User actions go the other way: a
 * date, page, type, refresh or opened card becomes a controller call, and the list follows once
 * the controller's model has changed.
 */
#include "purchase/returns/views/return_history.h"

#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/models/purchase_history_record.h"
#include "widgets/busy_spinner.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_card_list.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");
const QColor kGrey(AppColors::grey);

QLabel *label(const QString &text, const TextStyle &style, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    // Texts such as the supplier's name come from the record; as plain text, a "<" in them is
    // shown instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    style.applyTo(l);
    return l;
}

QString textOf(const QJsonObject &map, const char *key)
{
    return jsonText(map.value(QLatin1String(key)));
}

} // namespace

// --- One card ---

QString ReturnHistoryCard::timeText(const QJsonObject &record)
{
    return PurchaseHistoryRecord::time(record);
}

QString ReturnHistoryCard::dateText(const QJsonObject &record)
{
    // A text that does not match the pattern gives an invalid date and so an empty label. The C
    // locale keeps the month names English whatever the system's language: 2024-03-05 becomes
    // 05-Mar-24.
    const QDate day = QDate::fromString(PurchaseHistoryRecord::uploadDate(record), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? QLocale::c().toString(day, QStringLiteral("dd-MMM-yy")) : QString();
}

QString ReturnHistoryCard::amountText(const QJsonObject &record)
{
    return Money::read(textOf(record, "totalReturnValue")).toText(2);
}

// Height comes before width here, the reverse of Styles::getBodyStyle(); both are doubles, so a
// swapped call still compiles. The margins are shares of these two: a width of 1000 gives 4 pixels
// at each side.
ReturnHistoryCard::ReturnHistoryCard(const QJsonObject &record, double height, double width, QWidget *parent)
    : HistoryCard(record.value(QLatin1String("isClicked")).toBool(false), Qt::ControlModifier, parent)
{
    const TextStyle body = Styles::getBodyStyle(width, height);
    const TextStyle bold = Styles::getBodyStyle(width, height, Qt::black, true);
    const TextStyle grey = Styles::getBodyStyle(width, height, kGrey);
    auto *column = new QVBoxLayout(this);
    const int padX = qRound(0.004 * width);
    const int padY = qRound(0.004 * height);
    column->setContentsMargins(padX, padY, padX, padY);
    column->setSpacing(qRound(0.002 * height));

    // The left label takes the spare width and the right one keeps its own size at the edge; a
    // null right leaves the whole line to the left label.
    auto line = [column](QLabel *left, QLabel *right) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(left, 1);
        if (right)
            row->addWidget(right, 0, Qt::AlignRight);
        column->addLayout(row);
    };

    const QJsonObject supplier = record.value(QLatin1String("supplierDetails")).toObject();
    m_time = label(timeText(record), body, this, QStringLiteral("returnTime"));
    m_amount = label(amountText(record), bold, this, QStringLiteral("returnAmount"));
    line(m_time, m_amount);
    m_supplier = label(textOf(supplier, "entityName"), body, this, QStringLiteral("returnSupplier"));
    m_supplier->setWordWrap(true);
    line(m_supplier, nullptr);
    m_returnNo = label(QStringLiteral("return No: ") + textOf(record, "returnNo"), body, this,
                       QStringLiteral("returnNo"));
    line(m_returnNo, nullptr);
    m_date = label(dateText(record), grey, this, QStringLiteral("returnDate"));
    line(m_date, nullptr);
    // A record whose "returnSKU" is absent or not an array counts as 0 items.
    const qsizetype count = record.value(QLatin1String("returnSKU")).toArray().size();
    m_items = label(QString::number(count) + QStringLiteral(" items"), grey, this, QStringLiteral("returnItems"));
    m_status = label(textOf(record, "status_payment_settle"), grey, this, QStringLiteral("returnStatus"));
    line(m_items, m_status);
}

// --- The list ---

ReturnHistory::ReturnHistory(PurchaseReturnController &controller, bool isExpiryReturn, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("returnHistory"));
    // Measured once; buildRows() sizes the cards of every later page by these same numbers.
    const QSizeF window = Responsive::windowSize(parent);
    m_width = window.width();
    m_height = window.height();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    const PurchaseReturnHistoryModel &history = controller.model().historyModel;
    SingleSelectOptions look;
    look.width = 0.08 * m_width;
    look.height = 0.04 * m_height;
    m_dateType = new CommonSingleSelectDropdown<QString>(
        history.dateTypes, history.dateType, [](const QString &entry) { return entry; },
        [this](const std::optional<QString> &chosen) {
            // The list follows the new type at the next refresh or day.
            if (m_controller)
                m_controller->onChangeDateTypeForHistoricalLookup(chosen.value_or(QString()));
        },
        look);
    m_dateType->setObjectName(QStringLiteral("returnHistoryDateType"));

    CommonHistoryViewParams params;
    params.title = titleFor(isExpiryReturn);
    params.leading = m_dateType;
    params.selectedDate = history.selectedDate.date();
    params.onRefresh = [this] {
        if (m_controller)
            m_controller->reloadPurchaseReturnHistoryData(this);
    };
    // The controller takes a date with a time, so the picked day goes as its first moment in local
    // time. Nothing waits for the call here; the cards change when the controller notifies.
    params.onDateSelected = [this](const QDate &date) {
        if (m_controller)
            fireAndForget(m_controller->onHistoricalLookupDateChange(date.startOfDay(), this),
                          kTag + QStringLiteral(" returns of another day"));
    };
    params.rowsBuilder = [this](int first, int end) { return buildRows(first, end); };
    params.itemsPerPage = history.pageSize;
    params.onPageChanged = [this](int page) {
        if (m_controller)
            m_controller->onHistoryPageChanged(page);
    };
    m_history = new CommonHistoryView(std::move(params), this);
    column->addWidget(m_history);

    connect(&controller, &ChangeNotifier::changed, this, &ReturnHistory::buildView);
    // Taken together with the setState() below, so the first notice that brings nothing new finds
    // an equal snapshot and draws nothing.
    m_shown = current();
    m_history->setState(m_shown.day, int(m_shown.records.size()), m_shown.currentPage + 1);
}

ReturnHistory::~ReturnHistory() = default;

QString ReturnHistory::titleFor(bool isExpiryReturn)
{
    return isExpiryReturn ? QStringLiteral("Purchase: Expiry Return History")
                          : QStringLiteral("Purchase Return History");
}

// Changes the title alone; which records are listed stays with the controller.
void ReturnHistory::setExpiryReturn(bool isExpiryReturn)
{
    m_history->titleLabel()->setText(titleFor(isExpiryReturn));
}

// Gathers everything a redraw depends on. A value the list shows but this snapshot lacks could
// change without buildView() noticing. Without a controller the snapshot is blank.
ReturnHistory::Shown ReturnHistory::current() const
{
    Shown now;
    if (!m_controller)
        return now;
    const PurchaseReturnHistoryModel &history = m_controller->model().historyModel;
    now.records = history.records;
    now.day = history.selectedDate.date();
    now.dateType = history.dateType;
    now.currentPage = history.currentPage;
    now.loading = m_controller->isHistoryLoading();
    return now;
}

void ReturnHistory::buildView()
{
    if (!m_controller)
        return;
    // The controller notifies for every edit of the form; only a change of
    // the list redraws it.
    Shown now = current();
    if (now == m_shown)
        return;
    // Stored before any widget is touched, so a notice that arrives during the redraw compares
    // with the new state and returns early.
    m_shown = std::move(now);
    // The focused card's place is noted before setState(), because a rebuilt page has new card
    // objects. focusCard() then gives the keys to the card at the same place; place 4 on a page
    // that now has 3 cards is ignored.
    int focused = -1;
    const QList<ReturnHistoryCard *> shown = cards();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i)->hasFocus())
            focused = int(i);
    if (m_dateType->value() != m_shown.dateType)
        m_dateType->setValue(m_shown.dateType);
    const int total = int(m_shown.records.size());
    // The model counts pages from 0 and the frame from 1, so currentPage 2 shows as page 3. An
    // empty list is put on page 1 whatever page the model holds.
    m_history->setState(m_shown.day, total, total > 0 ? m_shown.currentPage + 1 : 1);
    if (focused >= 0)
        focusCard(focused);
}

QWidget *ReturnHistory::buildRows(int first, int end)
{
    // The card maker below borrows this local list by reference, so it is meant for use during
    // this call only. The handler for an opened card outlives the call and therefore keeps just
    // the index.
    const QList<QJsonObject> records =
        m_controller ? m_controller->model().historyModel.records : QList<QJsonObject>();
    const HistoryCardList::Look look{QStringLiteral("returnHistory"), kNoData, m_width, m_height, true};
    auto *list = new HistoryCardList(look, m_controller && m_controller->isHistoryLoading(), int(records.size()),
                                     first, end, [this, &records](int index, QWidget *parent) -> HistoryCard * {
        auto *card = new ReturnHistoryCard(records.at(index), m_height, m_width, parent);
        card->setObjectName(QStringLiteral("returnHistory") + QString::number(index));
        connect(card, &ReturnHistoryCard::activated, this, [this, index] {
            if (!m_controller)
                return;
            // Looked up when the card is opened, not when it was made; an index past the end of a
            // list that has shrunk since then opens nothing.
            const QList<QJsonObject> &now = m_controller->model().historyModel.records;
            if (index < now.size())
                m_controller->loadHistoricalRecord(now.at(index));
        });
        return card;
    });
    // Held by a QPointer: once the frame deletes these rows, cards(), emptyLabel() and
    // loadingIndicator() find nothing instead of reaching a dead widget.
    m_list = list;
    return list;
}

void ReturnHistory::focusCard(int place)
{
    const QList<ReturnHistoryCard *> shown = cards();
    if (place >= 0 && place < shown.size())
        shown.at(place)->setFocus(Qt::OtherFocusReason);
}

QList<ReturnHistoryCard *> ReturnHistory::cards() const
{
    if (!m_list)
        return {};
    // In the order they were made, which is the page's order.
    return m_list->findChildren<ReturnHistoryCard *>();
}

// Found by object name under the current rows, so renaming that label would give null, the same
// answer as a day with returns.
QLabel *ReturnHistory::emptyLabel() const
{
    return m_list ? m_list->findChild<QLabel *>(QStringLiteral("returnHistoryEmpty")) : nullptr;
}

QWidget *ReturnHistory::loadingIndicator() const
{
    return m_list ? m_list->findChild<QWidget *>(QStringLiteral("returnHistoryLoading")) : nullptr;
}
