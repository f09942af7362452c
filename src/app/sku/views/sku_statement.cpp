/*
 * Shows the movements of one SKU between two dates in a table, with the closing balance beneath.
 * The constructor builds the widgets, sets a default range and fetches at once; after that the
 * date buttons only change m_from and m_to, and a press on View fetches again. Both dates are kept
 * as text, which serves as button label and request parameter alike and is parsed back only to
 * compare the two. A running request number keeps a late answer from replacing a newer one.
 */
#include "sku/views/sku_statement.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/date_selection.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sku/models/sku_statement_model.h"
#include "sku/views/sku_navigation.h"
#include "widgets/app_icons.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kLightGreen = QStringLiteral("#E2F0D9");

// Keeps a value from breaking the query: "A&B" becomes "A%26B" instead of starting a new
// parameter.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// QList::value gives an invalid QVariant for an index beyond the end, so a missing argument
// becomes empty text.
QString textArgument(const QVariantList &args, int index)
{
    return args.value(index).toString();
}

// Only builds and styles the button; its text comes from showRange.
QPushButton *dateButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::icon(AppIcons::Kind::Calendar, QColor(AppColors::darkGreen)));
    button->setLayoutDirection(Qt::RightToLeft); // the icon after the date
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; font-weight: 700; }"));
    return button;
}

} // namespace

// Ties the screen's name to its constructor. The first argument is the SKU ID, the second the name
// shown in the title.
static const ScreenRegistration skuStatementRegistration(QStringLiteral("SKUStatementScreen"),
                                                         [](const QVariantList &args) {
                                                             return new SKUStatementScreen(textArgument(args, 0),
                                                                                           textArgument(args, 1));
                                                         });

// The latest day offered by both pickers.
QDate SKUStatementScreen::lastPickableDate()
{
    return DateSelection::defaultFinalDate();
}

// The dates go out in the same form as on the buttons. Their letters, digits and hyphens pass
// through the encoding unchanged.
QString SKUStatementScreen::statementAddress(const QString &fromDate, const QString &toDate, const QString &skuID)
{
    return ApiConstants::URL() + QStringLiteral("getskuReoprtByDateRange/?fromDate=") + encoded(fromDate)
           + QStringLiteral("&toDate=") + encoded(toDate) + QStringLiteral("&skuID=") + encoded(skuID);
}

// A date that cannot be written becomes empty text, which fetchDataByDateRange refuses to send.
QString SKUStatementScreen::dateText(const QDate &date)
{
    return UniversalDateFormatter::write(date, QStringLiteral("dd-MMM-yy")).value_or(QString());
}

// The way back from dateText. Text that does not fit the format gives an invalid date, and callers
// must test for that before comparing.
QDate SKUStatementScreen::dateOf(const QString &text)
{
    const std::optional<QDateTime> moment = UniversalDateFormatter::parseStrict(text, QStringLiteral("dd-MMM-yy"));
    return moment ? moment->date() : QDate();
}

// The order matters towards the end: showRange and setViewColour write to the buttons, so these
// must exist first, and the first fetch needs the range to be set.
SKUStatementScreen::SKUStatementScreen(QString skuID, QString skuName, QWidget *parent)
    : QWidget(parent), m_skuID(std::move(skuID)), m_skuName(std::move(skuName)), m_model(new SkuStatementModel(this))
{
    setObjectName(QStringLiteral("SKUStatementScreen"));
    const QSizeF window = Responsive::windowSize(this);
    const TextStyle bold = Styles::getBodyStyle(window.width(), window.height(), Qt::black, true);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("skuStatementBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Statement: ") + m_skuName, body);
    title->setObjectName(QStringLiteral("statementTitle"));
    bold.applyTo(title);
    top->addWidget(title, 1);
    auto *fromLabel = new QLabel(QStringLiteral("From: "), body);
    top->addWidget(fromLabel);
    m_fromButton = dateButton(QStringLiteral("fromDate"), body);
    top->addWidget(m_fromButton);
    auto *toLabel = new QLabel(QStringLiteral("To: "), body);
    top->addWidget(toLabel);
    m_toButton = dateButton(QStringLiteral("toDate"), body);
    top->addWidget(m_toButton);
    m_viewButton = new QPushButton(QStringLiteral("View"), body);
    m_viewButton->setObjectName(QStringLiteral("viewStatement"));
    m_viewButton->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_viewButton);
    column->addLayout(top);

    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("statementTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    // Fixed line height: two lines of the date at most, and no measuring of
    // every line when a long statement arrives.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a font height of 16 each row is 2 * 16 + 8 = 40 pixels high.
    m_table->verticalHeader()->setDefaultSectionSize(2 * m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; font-weight: 700; border: none; padding: 6px; }")
            .arg(kLightGreen));
    m_table->setShowGrid(false);
    column->addWidget(m_table, 1);

    auto *footer = new QWidget(body);
    footer->setObjectName(QStringLiteral("statementFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("#statementFooter { background: %1; }").arg(kLightGreen));
    auto *footerRow = new QHBoxLayout(footer);
    auto *totalCaption = new QLabel(QStringLiteral("Total"), footer);
    bold.applyTo(totalCaption);
    footerRow->addWidget(totalCaption);
    footerRow->addStretch();
    m_totalLabel = new QLabel(footer);
    m_totalLabel->setObjectName(QStringLiteral("statementTotal"));
    // Taken once from the window's width at construction: 1000 gives 120. Later resizing does not
    // change it.
    m_totalLabel->setMinimumWidth(int(window.width() * 0.12));
    m_totalLabel->setStyleSheet(QStringLiteral("#statementTotal { background: white; border: 1px solid #BFBFBF;"
                                               " border-radius: 4px; padding: 4px 8px; }"));
    footerRow->addWidget(m_totalLabel);
    column->addWidget(footer);

    // The scaffold's callback gets a guarded pointer, while the button connections end with this
    // object by themselves because it is their context.
    const QPointer<SKUStatementScreen> self(this);
    connect(m_fromButton, &QPushButton::clicked, this,
            [this] { fireAndForget(selectFromDate(), QStringLiteral("statement from date")); });
    connect(m_toButton, &QPushButton::clicked, this,
            [this] { fireAndForget(selectToDate(), QStringLiteral("statement to date")); });
    connect(m_viewButton, &QPushButton::clicked, this,
            [this] { fireAndForget(viewPressed(), QStringLiteral("statement view")); });
    setViewColour(QColor(kViewIdle));

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    m_scaffold = new CommonStructureView(
        body,
        [self](QJsonObject record) {
            if (self)
                self->onRecordPicked(record);
        },
        {}, QStringLiteral("Sku"), false, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // Must come before the fetch, which stops without sending anything if either date is empty.
    intialiseDate();
    fireAndForget(fetchDataByDateRange(), QStringLiteral("sku statement"));
}

// Sets the range to end today and to begin kDefaultRangeSeconds earlier.
void SKUStatementScreen::intialiseDate()
{
    // The local day is what counts: near midnight the UTC day can differ from the user's.
    const QDateTime now = CalculationClock::now().toLocalTime();
    m_to = dateText(now.date());
    // The step back is made on the moment and only then cut to a day, so the time of day takes
    // part in it.
    m_from = dateText(now.addSecs(-kDefaultRangeSeconds).date());
    showRange();
}

// The buttons hold copies of the text, so this has to follow each change of m_from or m_to.
void SKUStatementScreen::showRange()
{
    m_fromButton->setText(m_from);
    m_toButton->setText(m_to);
}

void SKUStatementScreen::setViewColour(const QColor &colour)
{
    m_viewColour = colour;
    m_viewButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; text-decoration: underline;"
                                               " background: %2; border: none; border-radius: 5px;"
                                               " padding: 6px 14px; }")
                                    .arg(Styles::cssColor(QColor(AppColors::darkGreen)), Styles::cssColor(colour)));
}

// Shows the busy colour for as long as the fetch runs. The fetch catches standard exceptions
// itself, so the idle colour also returns after a bad reply.
QCoro::Task<void> SKUStatementScreen::viewPressed()
{
    const QPointer<SKUStatementScreen> self(this);
    setViewColour(QColor(kViewBusy));
    co_await fetchDataByDateRange();
    if (self)
        self->setViewColour(QColor(kViewIdle));
}

// Fetches the range and shows it. On any failure it only logs, and the table and total keep what
// they showed before.
QCoro::Task<void> SKUStatementScreen::fetchDataByDateRange()
{
    const QPointer<SKUStatementScreen> self(this);
    try {
        Logger::writeLog(QStringLiteral("from date is ") + m_from);
        if (m_from.isEmpty() || m_to.isEmpty()) {
            Logger::writeLog(QStringLiteral("Both from and to dates are required."));
            co_return;
        }
        Logger::writeLog(QStringLiteral("skuId is ") + m_skuID);
        const QString address = statementAddress(m_from, m_to, m_skuID);
        Logger::writeLog(QStringLiteral("the url is ") + address);
        // Numbered before the wait and compared after it, so that each call knows whether another
        // one has started since.
        const quint64 request = ++m_latestRequest;
        const std::optional<HttpResponse> response = co_await CustomHttpClient::get(address, this);
        // The screen may have been closed during the wait, so no member may be touched before this
        // test.
        if (!self)
            co_return;
        if (!response)
            co_return;
        if (response->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Failed to fetch data: ") + QString::number(response->statusCode));
            co_return;
        }
        const std::optional<QJsonDocument> document = response->json();
        if (!document || !document->isArray())
            throw std::runtime_error("the reply is not a JSON array");
        // The whole reply is read before anything is shown, so one bad entry rejects all of it and
        // never leaves half a statement in the table.
        const QList<QJsonObject> records = readStatement(document->array());
        Logger::writeLog(QStringLiteral("The data from backend ")
                         + QString::fromUtf8(document->toJson(QJsonDocument::Compact)));
        // An older request answered late would show another range.
        if (request != self->m_latestRequest)
            co_return;
        self->showRecords(records);
    } catch (const std::exception &error) {
        // Uses nothing of the screen, which may already be gone when an exception arrives here.
        Logger::writeLog(QStringLiteral("An error occurred while fetching data: ") + QString::fromUtf8(error.what()));
    }
}

// Keeps the order of the reply, which matters because showRecords takes the closing balance from
// the last record. An entry that is not an object throws, and the caller's handler logs it.
QList<QJsonObject> SKUStatementScreen::readStatement(const QJsonArray &reply)
{
    QList<QJsonObject> records;
    records.reserve(reply.size());
    for (const QJsonValue &entry : reply) {
        if (!entry.isObject())
            throw std::runtime_error("a movement is not a JSON object");
        records.append(entry.toObject());
    }
    return records;
}

void SKUStatementScreen::showRecords(QList<QJsonObject> records)
{
    // A range without movements has no closing balance of its own.
    m_total = records.isEmpty() ? QString() : SkuStatementModel::closingTotal(records.last());
    const bool any = !records.isEmpty();
    m_model->setRecords(std::move(records));
    m_totalLabel->setText(m_total);
    if (any) {
        Logger::writeLog(QStringLiteral("closing balance  is"));
        Logger::writeLog(m_total);
    }
}

// Takes the day unless it lies after the end of the range; the same day for both ends is accepted.
// A refusal warns and leaves the old date in place. If the other date is empty or cannot be read,
// there is nothing to compare with and the day is taken.
bool SKUStatementScreen::takeFromDate(const QDate &day)
{
    if (!m_to.isEmpty()) {
        const QDate to = dateOf(m_to);
        if (to.isValid() && day > to) {
            showWarningFlashBar(this, QStringLiteral("The 'From' date must be before the 'To' date."));
            return false;
        }
    }
    m_from = dateText(day);
    showRange();
    return true;
}

// The mirror of takeFromDate: only a day before the start is refused. Neither of the two fetches,
// so the table shows the old range until View is pressed.
bool SKUStatementScreen::takeToDate(const QDate &day)
{
    if (!m_from.isEmpty()) {
        const QDate from = dateOf(m_from);
        if (from.isValid() && day < from) {
            showWarningFlashBar(this, QStringLiteral("The 'To' date must be after the 'From' date."));
            return false;
        }
    }
    m_to = dateText(day);
    showRange();
    return true;
}

namespace {
// The picker answers with text such as "7-4-" followed by a four-digit year, day first. No answer
// gives an invalid date, so callers need one test for both a closed picker and unreadable text.
QDate pickedDay(const std::optional<QString> &picked)
{
    return picked ? QDate::fromString(*picked, QStringLiteral("d-M-yyyy")) : QDate();
}
} // namespace

// Waits for the picker and passes the day on to takeFromDate, which checks it against the other
// end. The picker itself is limited only by the overall first and last days.
QCoro::Task<void> SKUStatementScreen::selectFromDate()
{
    const QPointer<SKUStatementScreen> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, lastPickableDate(), firstPickableDate(), m_fromButton);
    const QDate day = pickedDay(picked);
    if (!self || !day.isValid())
        co_return;
    self->takeFromDate(day);
}

QCoro::Task<void> SKUStatementScreen::selectToDate()
{
    const QPointer<SKUStatementScreen> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, lastPickableDate(), firstPickableDate(), m_toButton);
    const QDate day = pickedDay(picked);
    // The screen can be closed while the picker is open, so it is tested together with the day
    // before anything is stored.
    if (!self || !day.isValid())
        co_return;
    self->takeToDate(day);
}

// The SKU's page takes the place of this one, so going back from it leads to the page below and
// not to the statement.
void SKUStatementScreen::onRecordPicked(const QJsonObject &record)
{
    SkuNavigation::replace(QStringLiteral("ViewSKU"), {record});
}
