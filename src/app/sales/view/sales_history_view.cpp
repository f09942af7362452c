/*
 * Shows one day's past sales or collections as a paged list with a total, and opens a tapped
 * record in a billing tab. The mode, page index, date text, records and totals live in the shared
 * sales session; the handlers change the session first and then call buildView, which copies it
 * into the widgets. Loading a day redraws twice, once with the spinner and once with the result.
 * Opening a record can replace the screen this view sits on, so the coroutines keep guarded
 * pointers and local copies instead of relying on members after a wait.
 */
#include "sales/view/sales_history_view.h"

#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/utils/rounding.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/utils/sales_utils.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"
#include "widgets/styles.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kShownDate = QStringLiteral("dd-MMM-yy");
const QString kServerDate = QStringLiteral("yyyy-MM-dd");
const QColor kGrey(AppColors::grey);
const QColor kClicked(0xFFCCCCCC);

bool isTopUp(const QString &saleType)
{
    return saleType == QLatin1String("amount");
}

// The type steers everything below: "amount" marks a top-up, "return" and "returnAux" a refund,
// and a type containing "small" opens in the compact screen.
QString saleTypeOf(const QJsonObject &record)
{
    return jsonText(record.value(QLatin1String("saleType")));
}

// A moment as the server writes it: "2026-12-02T11:20:00", with a space for
// the "T", with milliseconds or microseconds, with or without a zone.
QDateTime readMoment(const QString &text)
{
    // Index 10 is the place right after "yyyy-MM-dd", where Qt's ISO parser gets its "T".
    QString moment = text.trimmed();
    if (moment.size() > 10 && moment.at(10) == QLatin1Char(' '))
        moment[10] = QLatin1Char('T');
    // Qt reads at most milliseconds.
    static const QRegularExpression finerThanMs(QStringLiteral("(\\.\\d{3})\\d+"));
    // Cuts only the digits after the third: "11:20:00.123456Z" becomes "11:20:00.123Z", so a zone
    // at the end survives.
    moment.replace(finerThanMs, QStringLiteral("\\1"));
    QDateTime read = QDateTime::fromString(moment, Qt::ISODateWithMs);
    // Second try for a text that the format with milliseconds does not accept; if this fails too,
    // the caller gets an invalid value and has to test for it.
    if (!read.isValid())
        read = QDateTime::fromString(moment, Qt::ISODate);
    return read;
}

QLabel *label(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Names and payment texts come from stored records. As plain text, a "<" in them is shown as
    // typed instead of being taken for markup.
    l->setTextFormat(Qt::PlainText);
    style.applyTo(l);
    return l;
}

} // namespace

// --- Row texts ---

bool SalesHistoryRecordText::isReturn(const QString &saleType)
{
    return saleType == QLatin1String("return") || saleType == QLatin1String("returnAux");
}

// A top-up has its own time field; for other records a filled returnDateTime wins over
// salesDatetime. The clock time is shown as the text gives it, with no conversion between zones,
// and an unreadable moment gives an empty text.
QString SalesHistoryRecordText::time(const QJsonObject &record)
{
    QJsonValue moment;
    if (isTopUp(saleTypeOf(record)))
        moment = record.value(QLatin1String("createdTime"));
    else if (!jsonText(record.value(QLatin1String("returnDateTime"))).isEmpty())
        moment = record.value(QLatin1String("returnDateTime"));
    else
        moment = record.value(QLatin1String("salesDatetime"));
    const QDateTime read = readMoment(jsonText(moment));
    if (!read.isValid())
        return QString();
    // The C locale: "AM" and "PM" whatever the machine's language.
    return QLocale::c().toString(read, QStringLiteral("hh:mm AP"));
}

QString SalesHistoryRecordText::amount(const QJsonObject &record)
{
    const QString saleType = saleTypeOf(record);
    if (isTopUp(saleType))
        return Rounding::toFixed(jsonNumber(record.value(QLatin1String("amount"))), 2);
    const double bill = jsonNumber(record.value(QLatin1String("billAmount")));
    // A refund reads as paid out however the record signs it.
    if (isReturn(saleType))
        return QStringLiteral("-") + Rounding::toFixed(std::fabs(bill), 2);
    return Rounding::toFixed(bill, 2);
}

// With loose units, 2 packs and 5 loose read "2-5 Loose", 0 packs and 5 loose "5 Loose", 2 packs
// and 0 loose "2", and nothing of either an empty text. Without them the pack text is returned as
// it is, even "0".
QString SalesHistoryRecordText::quantity(const QJsonValue &packs, const QJsonValue &loose, bool hasLoose)
{
    if (!hasLoose)
        return jsonText(packs);
    const bool withPacks = jsonNumber(packs) > 0;
    QString text = withPacks ? jsonText(packs) : QString();
    if (jsonNumber(loose) > 0)
        text += (withPacks ? QStringLiteral("-") : QString()) + jsonText(loose) + QStringLiteral(" Loose");
    return text;
}

// Joins the medicines into one line, such as "A (2-5 Loose), B (1)" for an entry with quantity 2
// and tablets 5 followed by one with quantity 1 and no tablets key. A top-up has no medicines to
// list and shows its userName.
QString SalesHistoryRecordText::details(const QJsonObject &record)
{
    if (isTopUp(saleTypeOf(record)))
        return jsonText(record.value(QLatin1String("userName")));
    const QJsonArray medicines = record.value(QLatin1String("medicineArray")).toArray();
    QString text;
    for (qsizetype i = 0; i < medicines.size(); ++i) {
        const QJsonObject entry = medicines.at(i).toObject();
        const bool last = i == medicines.size() - 1;
        QString name = jsonText(entry.value(QLatin1String("medicineName")));
        if (name.isEmpty())
            name = jsonText(entry.value(QLatin1String("skuID")));
        text += name;
        // The presence of the key decides, not its value: an entry with tablets 0 is still treated
        // as sold loose, and quantity() then leaves the loose part out.
        const bool hasLoose = entry.contains(QLatin1String("tablets"));
        const QJsonValue loose = entry.value(QLatin1String("tablets"));
        for (const QLatin1String key : {QLatin1String("quantity"), QLatin1String("quantityReturned")}) {
            if (!entry.contains(key))
                continue;
            text += QStringLiteral(" (") + quantity(entry.value(key), loose, hasLoose) + QStringLiteral(")");
            if (!last)
                text += QStringLiteral(", ");
        }
    }
    return text;
}

QString SalesHistoryRecordText::payments(const QJsonObject &record)
{
    if (!record.contains(QLatin1String("paymentArray")))
        return QString();
    // An auxiliary return is a refund as much as a return is: its payments
    // carry the same "-" as its amount.
    const QString saleType = saleTypeOf(record);
    return CommonSalesController::getPaymentAmount(record.value(QLatin1String("paymentArray")).toArray(),
                                                   isReturn(saleType) ? QStringLiteral("return") : saleType);
}

// --- One row ---

SalesHistoryRow::SalesHistoryRow(const QJsonObject &record, double height, double width, QWidget *parent)
    : QFrame(parent)
{
    // Has to come first, since it creates the labels filled below.
    build(height, width);
    m_time->setText(SalesHistoryRecordText::time(record));
    m_amount->setText(SalesHistoryRecordText::amount(record));
    m_details->setText(SalesHistoryRecordText::details(record));
    m_payments->setText(SalesHistoryRecordText::payments(record));
    if (record.value(QLatin1String("isClicked")).toBool()) {
        // A plain widget does not paint its own background, so without this flag the palette
        // colour would not show.
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, kClicked);
        setPalette(shade);
    }
}

// A filler row without a record. m_blank is set in the initialiser list because build() reads it
// to decide whether to hide the labels.
SalesHistoryRow::SalesHistoryRow(double height, double width, QWidget *parent) : QFrame(parent), m_blank(true)
{
    build(height, width);
}

void SalesHistoryRow::build(double height, double width)
{
    setCursor(Qt::PointingHandCursor);
    const TextStyle body = Styles::getBodyStyle(width, height);
    const TextStyle grey = Styles::getBodyStyle(width, height, kGrey);
    auto *column = new QVBoxLayout(this);
    // Margins and spacing are fractions of the given size: at 1920 by 1080 the row gets 8 px at
    // the sides, 4 px above and below and 2 px between its lines.
    const int padX = qRound(0.004 * width);
    const int padY = qRound(0.004 * height);
    column->setContentsMargins(padX, padY, padX, padY);
    column->setSpacing(qRound(0.002 * height));

    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    m_time = label(QString(), body, this);
    m_time->setObjectName(QStringLiteral("historyTime"));
    first->addWidget(m_time);
    first->addStretch(1);
    m_currency = label(QStringLiteral("₹"), body, this);
    first->addWidget(m_currency);
    m_amount = label(QString(), Styles::getBodyStyle(width, height, Qt::black, true), this);
    m_amount->setObjectName(QStringLiteral("historyAmount"));
    first->addWidget(m_amount);
    column->addLayout(first);

    m_details = label(QString(), grey, this);
    m_details->setObjectName(QStringLiteral("historyDetails"));
    m_details->setWordWrap(true);
    column->addWidget(m_details);
    m_payments = label(QString(), grey, this);
    m_payments->setObjectName(QStringLiteral("historyPayments"));
    m_payments->setWordWrap(true);
    column->addWidget(m_payments);
    // The currency label already has its text, so an unhidden filler row would show a lone "₹".
    if (m_blank) {
        for (QLabel *part : {m_time, m_currency, m_amount, m_details, m_payments})
            part->hide();
    }
}

void SalesHistoryRow::mousePressEvent(QMouseEvent *event)
{
    // Remembers that the press began on this row with the left button; the release handler needs
    // it to tell a tap from a drag that started elsewhere.
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void SalesHistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row cancels the tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // Emitted last because the slot opens the record, which can replace the screen holding this
    // row; no member is touched afterwards.
    if (tap && !m_blank)
        Q_EMIT tapped();
}

// --- The view ---

const QString SalesHistoryView::kRevenue = QStringLiteral("Revenue");
const QString SalesHistoryView::kCollection = QStringLiteral("Collection");
const QString SalesHistoryView::kPastBillNotLoaded = QStringLiteral("The stored bill could not be loaded.");

// This constructor and the next wrap their tab in a SalesTab with just one of its two pointers
// set, so the rest of the class handles both kinds alike.
SalesHistoryView::SalesHistoryView(double height, double width, std::shared_ptr<SalesTabModel> tab, QWidget *parent)
    : SalesHistoryView(height, width, SalesTab{std::move(tab), nullptr}, parent)
{
}

SalesHistoryView::SalesHistoryView(double height, double width, std::shared_ptr<SmallSalesModel> tab, QWidget *parent)
    : SalesHistoryView(height, width, SalesTab{nullptr, std::move(tab)}, parent)
{
}

// Builds the header section before the history widget that receives it, and calls buildView last,
// because that needs the dropdown, the total, the breakdown button and m_history to exist.
SalesHistoryView::SalesHistoryView(double height, double width, SalesTab tab, QWidget *parent)
    : QWidget(parent), m_height(height), m_width(width), m_tab(std::move(tab)), m_selectedDate(QDate::currentDate())
{
    setObjectName(QStringLiteral("salesHistoryView"));
    // Without a shared store the controller pointer stays unset; opening a record then writes the
    // tab's loading flag directly.
    if (SharedStates::store())
        mainSalesCtrl = SharedStates::get<MainSalesControllers>();
    // A date already chosen in the session wins over today, so a newly built view returns to the
    // day the clerk was looking at.
    if (const std::optional<QDate> shown = SalesModel::session().saleHistoryDate())
        m_selectedDate = *shown;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    CommonHistoryViewParams params;
    params.title = QStringLiteral("Sales History");
    params.leading = _buildFilterAndTotalSection();
    params.selectedDate = m_selectedDate;
    params.onRefresh = [this] { fireAndForget(_onRefresh(), QStringLiteral("refreshing the sales history")); };
    params.onDateSelected = [this](const QDate &date) {
        fireAndForget(_onDateChanged(date), QStringLiteral("loading the sales history of another day"));
    };
    params.rowsBuilder = [this](int first, int end) { return _buildSalesHistoryList(first, end); };
    params.itemsPerPage = kRowsPerPage;
    params.totalItems = static_cast<int>(currentList().size());
    // The session counts pages from 0, the history widget from 1; buildView and _onPageChanged
    // convert the same way.
    params.currentPage = SalesModel::session().salesHistoryPageIndex + 1;
    params.onPageChanged = [this](int page) { _onPageChanged(page); };
    m_history = new CommonHistoryView(std::move(params), this);
    column->addWidget(m_history);

    // A change announced by the side view controller redraws this view. With `this` as the
    // receiver, the connection ends when the view is destroyed.
    if (SharedStates::store())
        connect(SharedStates::get<SalesSideViewController>(), &ChangeNotifier::changed, this,
                &SalesHistoryView::buildView);
    buildView();
}

SalesHistoryView::~SalesHistoryView() = default;

// Returns a reference into the session, not a copy. The list can change with the mode or a reload,
// so don't keep the reference across a wait; openRecord copies its record first.
const QList<QJsonObject> &SalesHistoryView::currentList()
{
    return SalesModel::session().salesHistoryMode == kRevenue ? SalesModel::session().salesData : SalesModel::session().collectionData;
}

double SalesHistoryView::currentTotal()
{
    return SalesModel::session().salesHistoryMode == kRevenue ? SalesModel::session().totalRevenue : SalesModel::session().totalCollection;
}

QWidget *SalesHistoryView::_buildFilterAndTotalSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("historyFilterAndTotal"));
    auto *row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(0.004 * m_width));

    SingleSelectOptions look;
    look.width = 0.07 * m_width;
    look.height = 0.04 * m_height;
    m_mode = new CommonSingleSelectDropdown<QString>(
        {kRevenue, kCollection}, SalesModel::session().salesHistoryMode, [](const QString &mode) { return mode; },
        [this](const std::optional<QString> &mode) {
            // The callback can arrive without a value; the session then keeps its mode.
            if (mode)
                onModeChosen(*mode);
        },
        look, section);
    m_mode->setObjectName(QStringLiteral("historyMode"));
    row->addWidget(m_mode);

    m_total = label(QString(), Styles::getBodyStyle(m_width, m_height, Qt::black, true), section);
    m_total->setObjectName(QStringLiteral("historyTotal"));
    row->addWidget(m_total);

    m_breakdown = new QToolButton(section);
    m_breakdown->setObjectName(QStringLiteral("historyBreakdown"));
    m_breakdown->setAutoRaise(true);
    m_breakdown->setIcon(AppIcons::icon(AppIcons::Kind::Info, kGrey));
    // Follows the screen size but never falls below 12 px: 1920 by 1080 gives 36, while 500 by 400
    // would give 11 and is raised to 12.
    const int icon = qMax(12, qRound(0.012 * (m_width + m_height)));
    m_breakdown->setIconSize(QSize(icon, icon));
    m_breakdown->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    row->addWidget(m_breakdown);
    return section;
}

// Copies the session's state into the widgets and loads nothing. Callers must update the session
// before calling it, or the old list, total and page are drawn again.
void SalesHistoryView::buildView()
{
    if (m_mode->value() != SalesModel::session().salesHistoryMode)
        m_mode->setValue(SalesModel::session().salesHistoryMode);
    m_total->setText(QStringLiteral("₹ ") + Rounding::toFixed(currentTotal(), 2));
    m_breakdown->setToolTip(SalesModel::session().salesHistoryMode == kRevenue ? SalesModel::session().revenueByPaymentMethod
                                                                     : SalesModel::session().collectionByPaymentMethod);
    m_history->setState(m_selectedDate, static_cast<int>(currentList().size()), SalesModel::session().salesHistoryPageIndex + 1);
}

// Builds the rows from first up to but not including end. The loading test comes before the empty
// test, so a day still on its way shows the spinner and not the text for a day without sales.
QWidget *SalesHistoryView::_buildSalesHistoryList(int first, int end)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("salesHistoryList"));
    // Points at the newest list, which rows() and emptyLabel() search.
    m_list = list;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (SalesModel::session().salesHistoryLoading) {
        auto *spinner = new BusySpinner(qMax(16.0, 0.02 * (m_width + m_height)), Styles::loadingColor(), 2, list);
        spinner->setObjectName(QStringLiteral("historyLoading"));
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        return list;
    }
    const QList<QJsonObject> &records = currentList();
    if (records.isEmpty()) {
        QLabel *none = label(QStringLiteral("No sales data available for this date"),
                             Styles::getBodyStyle(m_width, m_height, kGrey), list);
        none->setObjectName(QStringLiteral("historyEmpty"));
        none->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(none, 0, Qt::AlignCenter);
        column->addStretch(1);
        return list;
    }
    for (int index = first; index < end; ++index) {
        SalesHistoryRow *row = nullptr;
        // Places past the last record become filler rows: with 23 records, a page from 20 to 30
        // has records at 20 to 22 and fillers at 23 to 29.
        if (index < records.size()) {
            row = new SalesHistoryRow(records.at(index), m_height, m_width, list);
            // The slot captures the index and not the record, so openRecord has to check it
            // against the list as it stands at the moment of the tap.
            connect(row, &SalesHistoryRow::tapped, this,
                    [this, index] { fireAndForget(openRecord(index), QStringLiteral("opening a past sale")); });
        } else {
            row = new SalesHistoryRow(m_height, m_width, list);
        }
        row->setObjectName(QStringLiteral("pastSales") + QString::number(index));
        column->addWidget(row);
        auto *line = new QFrame(list);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(kGrey)));
        column->addWidget(line);
    }
    column->addStretch(1);
    return list;
}

// Filler rows are included, so the count can be higher than the number of records on the page.
QList<SalesHistoryRow *> SalesHistoryView::rows() const
{
    return m_list ? m_list->findChildren<SalesHistoryRow *>(QString(), Qt::FindDirectChildrenOnly)
                  : QList<SalesHistoryRow *>();
}

QLabel *SalesHistoryView::emptyLabel() const
{
    return m_list ? m_list->findChild<QLabel *>(QStringLiteral("historyEmpty")) : nullptr;
}

// Both modes share one page index although their lists can differ in length, so the page is chosen
// anew after the mode is set and before the redraw.
void SalesHistoryView::onModeChosen(const QString &mode)
{
    SalesModel::session().salesHistoryMode = mode;
    CommonSalesController::moveToLastPage();
    buildView();
}

// The pager's page 3 is index 2 in the session.
void SalesHistoryView::_onPageChanged(int page)
{
    SalesModel::session().salesHistoryPageIndex = page - 1;
    buildView();
}

// The day is taken by value because the coroutine goes on using its arguments after the caller has
// moved on.
QCoro::Task<void> SalesHistoryView::loadDay(QString day, QWidget *context)
{
    const QPointer<QWidget> page(context);
    // Needs a name: it then lives in the coroutine's frame until the load is over and marks the
    // history as loading for that long, even if the load ends with an exception. An unnamed
    // temporary would be gone before the wait.
    const SalesHistoryLoading loading;
    co_await CommonSalesController::loadSales(day, page.data());
}

// Writes the day in two forms: the session holds the shown one, such as "02-Dec-26", and the load
// takes the server's, "2026-12-02".
QCoro::Task<void> SalesHistoryView::loadToday(QWidget *context)
{
    const QDate today = QDate::currentDate();
    SalesModel::session().saleHistoryDateController = today.toString(kShownDate);
    co_await loadDay(today.toString(kServerDate), context);
}

QCoro::Task<void> SalesHistoryView::_onDateChanged(QDate date)
{
    // The view can be destroyed during the wait, so it is tested before the second redraw.
    const QPointer<SalesHistoryView> self(this);
    m_selectedDate = date;
    // Set before the load starts, so a refresh or a new view already finds the chosen day in the
    // session.
    SalesModel::session().saleHistoryDateController = date.toString(kShownDate);
    // The task runs up to its first wait at once: the flag is up for this redraw.
    QCoro::Task<void> load = loadDay(date.toString(kServerDate), this);
    buildView();
    co_await std::move(load);
    if (self)
        self->buildView();
}

// Reloads the day named in the session, falling back to this view's own date, with a log entry,
// when the session's text cannot be read.
QCoro::Task<void> SalesHistoryView::_onRefresh()
{
    const QPointer<SalesHistoryView> self(this);
    QDate day = m_selectedDate;
    if (const std::optional<QDate> shown = SalesModel::session().saleHistoryDate())
        day = *shown;
    else
        Logger::writeLog(kSalesTag + QStringLiteral(" history date not readable: ") + SalesModel::session().saleHistoryDateController
                         + QStringLiteral(", refreshing ") + m_selectedDate.toString(kShownDate));
    QCoro::Task<void> load = loadDay(day.toString(kServerDate), this);
    buildView();
    co_await std::move(load);
    // A view that has been hidden meanwhile is left as it is, unlike after a change of date.
    if (self && self->isVisible())
        self->buildView();
}

// Sorts a tapped record by its type: a top-up has no bill and opens nothing, a compact sale opens
// at once, and the others go through openPastBill. An index outside the current list is ignored.
QCoro::Task<void> SalesHistoryView::openRecord(int index)
{
    const QList<QJsonObject> &records = currentList();
    if (index < 0 || index >= records.size())
        co_return;
    const QJsonObject record = records.at(index);
    const QString saleType = saleTypeOf(record);
    if (saleType.contains(QLatin1String("amount")))
        co_return;
    if (saleType.contains(QLatin1String("small"))) {
        // The copy keeps the tab while the compact screen replaces this one.
        const SalesTab shown = m_tab;
        // Taken into a local for the same reason as the tab: the view's members are not read once
        // the compact screen has opened.
        const QPointer<MainSalesControllers> ctrl = mainSalesCtrl;
        SalesTabBase *base = shown.base();
        if (base && ctrl)
            ctrl->setLoading(*base, true);
        SmallSalesControllers::openSmallSalesFromSalesHistory(record, this);
        if (base && ctrl)
            ctrl->setLoading(*base, false);
        else if (base)
            base->isLoading = false;
        co_return;
    }
    co_await openPastBill(record);
}

// Opens a new tab, marks it as a past bill in view mode, has the record's data loaded into it and
// puts the focus on its Edit button. The steps after newTab work with locals, because the view
// itself may be gone by then.
QCoro::Task<void> SalesHistoryView::openPastBill(QJsonObject record)
{
    const QPointer<SalesHistoryView> self(this);
    const QPointer<MainSalesControllers> ctrl = mainSalesCtrl;
    // The main window outlives the billing screen that the new tab replaces.
    const QPointer<QWidget> window(this->window());
    // Without a new tab there is nowhere to put the bill, and the current tab stays untouched.
    if (!CommonSalesController::newTab(this))
        co_return;
    // The tab just opened is the last one in the session. The test below stops when that entry has
    // no full sales model.
    std::shared_ptr<SalesTabModel> tab = SalesModel::session().salesViewModel().last().sales;
    if (!tab)
        co_return;
    if (self)
        self->m_tab = SalesTab{tab, nullptr};

    const QString saleType = saleTypeOf(record);
    // Matches "return" and "returnAux" alike. The answer picks both the source name for the loader
    // and the ID that tells an auxiliary bill: returnID for a return, invoiceID for a sale.
    const bool isReturnBill = saleType.contains(QLatin1String("return"));
    const QString source = isReturnBill ? QStringLiteral("pastReturn") : QStringLiteral("mainPastSales");
    tab->isPastSales = true;
    tab->isViewMode = true;
    tab->isAuxSale = isReturnBill ? SalesUtils::isReturnOrderAux(jsonText(record.value(QLatin1String("returnID"))))
                                  : SalesUtils::isSalesOrderAux(jsonText(record.value(QLatin1String("invoiceID"))));
    if (ctrl)
        ctrl->setLoading(*tab, true);
    else
        tab->isLoading = true;

    // Held loosely while it loads: closing the tab meanwhile ends the load.
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    const bool loaded = co_await MainSalesControllers::setBackendDataToView(std::move(tab), record, source,
                                                                            window.data());
    // Fails when the tab was closed during the load; there is then no flag to lower and nothing to
    // focus.
    std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live)
        co_return;
    if (!loaded) {
        // Nothing of an unreadable bill reached the tab: it is a new bill again.
        live->isPastSales = false;
        live->isViewMode = false;
        live->isAuxSale = false;
        showWarningFlashBar(window.data(), kPastBillNotLoaded);
    }
    // Runs for a failed load as well, or the tab would stay in its loading state.
    if (ctrl)
        ctrl->setLoading(*live, false);
    else
        live->isLoading = false;
    if (!loaded)
        co_return;
    // Gives up ownership before the pause, so that a tab closed in that time is not kept alive by
    // this coroutine; it is locked again afterwards.
    live.reset();

    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    if (const std::shared_ptr<SalesTabModel> shown = weakTab.lock())
        SalesTabFocus::of(shown)->editButtonFocus.requestFocus();
}
