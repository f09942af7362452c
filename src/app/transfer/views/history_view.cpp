/*
 * Shows the day's past transfers as paged cards and keeps them in step with the provider that owns
 * the records. The constructor gives the shared history panel its callbacks and subscribes to the
 * provider's change signal. Each notification runs buildView, which compares a fresh snapshot with
 * the last one and passes day, count and page to the panel only when they differ. The cards are
 * made from the provider's records in buildRows, the panel's row callback. Activating a card loads
 * that transfer into the order grid if the list still holds it at the same place.
 */
#include "transfer/views/history_view.h"

#include "core/utils/fire_and_forget.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/history/common_history_view.h"
#include "widgets/history/history_card_list.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using Transfer::HistoryEntry;

namespace {

const QColor kGrey(AppColors::grey);

QLabel *label(const QString &text, const TextStyle &style, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    // QLabel guesses the format by default, so a store name or address with markup in it would be
    // drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    style.applyTo(l);
    return l;
}

} // namespace

// --- One entry ---

QString TransferHistoryEntryView::directionText(const HistoryEntry &entry)
{
    return entry.isTransferIn ? QStringLiteral("Transfer From:") : QStringLiteral("Transfer To:");
}

QString TransferHistoryEntryView::amountText(const HistoryEntry &entry)
{
    return QStringLiteral("Rs. ") + entry.totalAmount().toText(2);
}

QString TransferHistoryEntryView::storeText(const HistoryEntry &entry)
{
    // Branch "Main" and store "City" give "Main(City)", with no space before the bracket.
    return entry.storeData.branch + QLatin1Char('(') + entry.storeData.storeName + QLatin1Char(')');
}

// The entry is read only during construction and no reference to it is kept: the labels hold
// copies of its texts, so other data needs a new card.
TransferHistoryEntryView::TransferHistoryEntryView(const HistoryEntry &entry, bool highlighted, double height,
                                                   double width, QWidget *parent)
    // Shift+Enter and the like stay the transfer screen's keys.
    : HistoryCard(highlighted, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, parent),
      m_arrowPicture(entry.isTransferIn ? kArrowLeft : kArrowRight)
{
    // The style helper takes the width first, this constructor the height first. Both are doubles,
    // so a swapped pair would still compile.
    const TextStyle body = Styles::getBodyStyle(width, height);
    const TextStyle bold = Styles::getBodyStyle(width, height, Qt::black, true);
    const TextStyle grey = Styles::getBodyStyle(width, height, kGrey);
    auto *column = new QVBoxLayout(this);
    // Margins follow the window: 1920 by 1080 gives 8 pixels at the sides (7.68 rounded) and 4
    // above and below (4.32 rounded).
    const int padX = qRound(0.004 * width);
    const int padY = qRound(0.004 * height);
    column->setContentsMargins(padX, padY, padX, padY);
    column->setSpacing(qRound(0.002 * height));

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_arrow = new QLabel(this);
    m_arrow->setObjectName(QStringLiteral("transferHistoryArrow"));
    m_arrow->setAccessibleName(m_arrowPicture);
    // The arrow follows the window height but stays at 12 pixels or more: 1080 gives 19, while 600
    // would give 11 and is raised to 12.
    const int iconSize = qMax(12, qRound(0.018 * height));
    m_arrow->setPixmap(AppIcons::pixmap(entry.isTransferIn ? AppIcons::Kind::ArrowBack : AppIcons::Kind::ArrowForward,
                                        iconSize, Qt::black, devicePixelRatioF()));
    head->addWidget(m_arrow);
    m_direction = label(directionText(entry), bold, this, QStringLiteral("transferHistoryDirection"));
    // The stretch hands the spare width to the direction text, which pushes the amount to the
    // right edge.
    head->addWidget(m_direction, 1);
    m_amount = label(amountText(entry), bold, this, QStringLiteral("transferHistoryAmount"));
    head->addWidget(m_amount, 0, Qt::AlignRight);
    column->addLayout(head);

    m_store = label(storeText(entry), body, this, QStringLiteral("transferHistoryStore"));
    m_store->setWordWrap(true);
    column->addWidget(m_store);
    m_address = label(entry.storeData.address(), grey, this, QStringLiteral("transferHistoryAddress"));
    m_address->setWordWrap(true);
    column->addWidget(m_address);
    m_transferNo = label(QStringLiteral("Transfer No: ") + entry.inventoryTransferNo, body, this,
                         QStringLiteral("transferHistoryNo"));
    column->addWidget(m_transferNo);

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    m_items = label(QString::number(entry.itemsCount) + QStringLiteral(" items"), grey, this,
                    QStringLiteral("transferHistoryItems"));
    foot->addWidget(m_items, 1);
    m_user = label(entry.userName, grey, this, QStringLiteral("transferHistoryUser"));
    foot->addWidget(m_user, 0, Qt::AlignRight);
    column->addLayout(foot);
}

// --- The list ---

HistoryView::HistoryView(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(&provider)
{
    setObjectName(QStringLiteral("transferHistory"));
    const QSizeF window = Responsive::windowSize(parent);
    // Both sizes are set before the panel is built, because buildRows reads them and they have no
    // default value.
    m_width = window.width();
    m_height = window.height();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    CommonHistoryViewParams params;
    params.title = kTitle;
    params.selectedDate = provider.historyDate.date();
    // Nothing here waits for the fetch. What it changes in the provider is picked up by buildView
    // at the next notification.
    params.onRefresh = [this] {
        if (m_provider)
            fireAndForget(m_provider->fetchHistory(this), QStringLiteral("transfer history refresh"));
    };
    params.onDateSelected = [this](const QDate &date) {
        // The panel deals in dates and the provider in date-times, so the day goes out as its
        // first moment and is cut back to a date in current().
        if (m_provider)
            m_provider->changeDate(date.startOfDay(), this);
    };
    params.rowsBuilder = [this](int first, int end) { return buildRows(first, end); };
    params.itemsPerPage = TransferInventoryProvider::kHistoryPageSize;
    // The page number belongs to the provider. It comes back through the snapshot, so the panel
    // and the provider cannot settle on different pages unnoticed.
    params.onPageChanged = [this](int page) {
        if (m_provider)
            m_provider->onPageChanged(page);
    };
    // The first snapshot also fills the panel's start values, so a notification that brings
    // nothing new to the list does not redraw it.
    m_shown = current();
    params.totalItems = int(m_shown.numbers.size());
    params.currentPage = m_shown.page;
    m_history = new CommonHistoryView(std::move(params), this);
    column->addWidget(m_history);
    // Connected last, because buildView uses m_history without checking it.
    connect(&provider, &ChangeNotifier::changed, this, &HistoryView::buildView);
}

HistoryView::~HistoryView() = default;

// Takes the snapshot that decides whether to redraw. Entries are compared by transfer number and
// in order, so a reordered list counts as a change too. Without a provider the default values come
// back.
HistoryView::Shown HistoryView::current() const
{
    Shown now;
    if (!m_provider)
        return now;
    // The const view keeps the loop from detaching the implicitly shared list, which would copy
    // every record.
    for (const HistoryEntry &entry : std::as_const(m_provider->historyEntries))
        now.numbers.append(entry.inventoryTransferNo);
    now.day = m_provider->historyDate.date();
    now.page = m_provider->shownHistoryPage();
    now.loading = m_provider->isHistoryLoading;
    now.highlighted = m_provider->selectedHistoryEntry ? m_provider->selectedHistoryEntry->inventoryTransferNo
                                                       : QString();
    return now;
}

void HistoryView::buildView()
{
    if (!m_provider)
        return;
    // The provider notifies for every edit of the order; only a change of the list redraws it.
    Shown now = current();
    if (now == m_shown)
        return;
    m_shown = std::move(now);
    // The focused place is noted before setState, because the cards may be replaced there and the
    // focus would go with them. It is a place on the page and not a transfer: if the second card
    // had the focus, the second card of the new page gets it.
    int focused = -1;
    const QList<TransferHistoryEntryView *> shown = entries();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i)->hasFocus())
            focused = int(i);
    // The count is that of the whole list, not of the page.
    m_history->setState(m_shown.day, int(m_shown.numbers.size()), m_shown.page);
    if (focused >= 0)
        focusEntry(focused);
}

QWidget *HistoryView::buildRows(int first, int end)
{
    // Gives the reference below something lasting to bind to when the provider is gone, and spares
    // a copy of the list when it is there.
    static const QList<HistoryEntry> kNone;
    const QList<HistoryEntry> &records = m_provider ? m_provider->historyEntries : kNone;
    // Kept apart from the number, so that an entry with an empty transfer number is not
    // highlighted while nothing is selected.
    const bool anySelected = m_provider && m_provider->selectedHistoryEntry;
    const QString highlighted = anySelected ? m_provider->selectedHistoryEntry->inventoryTransferNo : QString();
    const HistoryCardList::Look look{QStringLiteral("transferHistory"), kNoData, m_width, m_height, false};
    // The card builder captures this method's locals by reference, so it may be called only before
    // buildRows returns. Its index counts through the whole list, not through the page.
    auto *list = new HistoryCardList(look, m_provider && m_provider->isHistoryLoading, int(records.size()), first,
                                     end, [&](int index, QWidget *parent) -> HistoryCard * {
        const HistoryEntry &entry = records.at(index);
        auto *view = new TransferHistoryEntryView(
            entry, anySelected && entry.inventoryTransferNo == highlighted, m_height, m_width, parent);
        view->setObjectName(QStringLiteral("transferHistory") + QString::number(index));
        // The entry is read again at the tap: the list may have been reloaded since.
        const QString number = entry.inventoryTransferNo;
        // Only values are captured here, because the tap comes long after buildRows has ended.
        // Place and number must both match: if a reload moves a transfer from place 2 to place 3,
        // its old card loads nothing.
        connect(view, &TransferHistoryEntryView::activated, this, [this, index, number] {
            if (!m_provider)
                return;
            const QList<HistoryEntry> &now = m_provider->historyEntries;
            if (index < now.size() && now.at(index).inventoryTransferNo == number)
                m_provider->loadHistoryIntoGrid(now.at(index));
        });
        return view;
    });
    // This pointer only watches the list. It turns null when the list is deleted, and the lookups
    // below then find nothing.
    m_list = list;
    return list;
}

// A place beyond the page is ignored, as when the new page holds fewer cards than the old one.
void HistoryView::focusEntry(int place)
{
    const QList<TransferHistoryEntryView *> shown = entries();
    if (place >= 0 && place < shown.size())
        shown.at(place)->setFocus(Qt::OtherFocusReason);
}

// The search follows the order of the child objects, so the places used by buildView and
// focusEntry rest on the cards being created from top to bottom.
QList<TransferHistoryEntryView *> HistoryView::entries() const
{
    if (!m_list)
        return {};
    return m_list->findChildren<TransferHistoryEntryView *>();
}

QLabel *HistoryView::emptyLabel() const
{
    // The name starts with the prefix given to the list's look in buildRows, so the two have to
    // change together.
    return m_list ? m_list->findChild<QLabel *>(QStringLiteral("transferHistoryEmpty")) : nullptr;
}

QWidget *HistoryView::loadingIndicator() const
{
    return m_list ? m_list->findChild<QWidget *>(QStringLiteral("transferHistoryLoading")) : nullptr;
}
