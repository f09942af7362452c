/*
 * Shows one supplier: contact details and balance, a table of the transactions in a date range,
 * and a side panel with one transaction and its bill. Loading runs in a chain: the supplier record
 * fills SupplierModel, the default range is set, and the transactions are then queried into the
 * table model. SupplierModel is shared with the settlement, so changes made there flow back
 * through takeSharedTransactions. Coroutines that touch the page after a co_await hold a QPointer
 * and test it first. A query counter drops late transaction replies, and a load generation with a
 * loaded index names a row across sorting and filtering.
 */
#include "supplier/views/view_supplier.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/date_selection.h"
#include "core/calculations/number_text.h"
#include "core/calculations/supplier_address_utils.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/file_handle_api.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "printing/models/purchase_bill_model.h"
#include "printing/pdf/bill_pdf_generator.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_request.h"
#include "purchase/services/purchase_services.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "supplier/models/supplier_transactions_model.h"
#include "supplier/views/invoice_payment_popup.h"
#include "supplier/views/register_supplier_popup.h"
#include "supplier/views/settlement_opening.h"
#include "supplier/views/supplier_side_panel.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/menus/column_header_options.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Side of the round supplier picture in pixels; the placeholder icon is drawn at half of it, 36.
constexpr int kPictureSize = 72;

// An index past the end gives an invalid QVariant, whose text is empty. A caller that passes two
// arguments therefore gets an empty entity ID.
QString argumentText(const QVariantList &args, int index)
{
    return args.value(index).toString();
}

// Missing and null values both read as empty text, which callers test to try another key or hide a
// line.
QString recordText(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : NumberText::textOf(value);
}

// The button starts without text; showRange writes the date into it once the range is known.
QPushButton *dateButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::icon(AppIcons::Kind::Calendar, QColor(AppColors::darkGreen)));
    button->setLayoutDirection(Qt::RightToLeft); // the symbol after the date
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; font-weight: 700; }"
                                         " QPushButton:focus { background: #E2F0D9; }"));
    return button;
}

QPixmap circular(const QImage &image, int size)
{
    QPixmap result(size, size);
    // A new pixmap's contents are undefined, so it is cleared first; the corners outside the
    // circle keep this transparency.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, size, size);
    painter.setClipPath(clip);
    painter.drawImage(QRect(0, 0, size, size),
                      image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return result;
}

// Nothing picked and text that does not parse both give an invalid date, so callers need one
// isValid test. Day and month may have one digit: "5-3-2024" is 5 March.
QDate pickedDay(const std::optional<QString> &picked)
{
    return picked ? QDate::fromString(*picked, QStringLiteral("d-M-yyyy")) : QDate();
}

// Reads the format in which the range is stored in SupplierModel. Empty text gives an invalid
// date.
QDate isoDay(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The argument order is supplier ID, outstanding amount, entity ID. The suppliers list pushes the
// first two.
static const ScreenRegistration viewSupplierRegistration(QStringLiteral("ViewSupplier"),
                                                         [](const QVariantList &args) -> QWidget * {
                                                             return new ViewSupplier(argumentText(args, 0),
                                                                                     argumentText(args, 1),
                                                                                     argumentText(args, 2));
                                                         });

// The constructor selects this full set, so the first query names all of these statuses.
QStringList ViewSupplier::allPaymentStatuses()
{
    return {QStringLiteral("Unpaid"), QStringLiteral("Partially Paid"), QStringLiteral("Paid"),
            QStringLiteral("Settled"), QStringLiteral("UnSettled")};
}

QStringList ViewSupplier::allTransactionTypes()
{
    return {QStringLiteral("Purchase"), QStringLiteral("Return"), QStringLiteral("Expiry Return")};
}

QDate ViewSupplier::lastPickableDate()
{
    return DateSelection::defaultFinalDate();
}

// Builds the query with lists joined by commas: "Unpaid" and "Partially Paid" become
// paymentStatuses=Unpaid,Partially%20Paid. The comma is exempt from encoding because it separates
// the entries.
QString ViewSupplier::transactionsAddress(const QString &fromDate, const QString &toDate, const QString &supplierID,
                                          const QStringList &statuses, const QStringList &types)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fromDate"), fromDate);
    query.addQueryItem(QStringLiteral("toDate"), toDate);
    query.addQueryItem(QStringLiteral("supplierID"), supplierID);
    query.addQueryItem(QStringLiteral("paymentStatuses"), statuses.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("transactionTypes"), types.join(QLatin1Char(',')));
    // "&", "=", "+" and "#" inside a value would change the query's meaning.
    QString encoded;
    // Values are read back decoded so that they are encoded exactly once; encoding "%20" again
    // would turn it into "%2520". The keys are fixed plain words and need no encoding.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += key + QLatin1Char('=')
                   + QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(",")));
    }
    return ApiConstants::URL() + QStringLiteral("get_supplier_all_invoices/?") + encoded;
}

// Returns a null image for empty, oversized, malformed or unreadable input, and showHeader then
// falls back to the placeholder. The cheap checks come first, so a huge text is refused before it
// is copied or decoded.
QImage ViewSupplier::decodePicture(const QString &base64)
{
    if (base64.isEmpty() || base64.size() > kMaxPictureText)
        return {};
    // Line breaks of a wrapped Base64 text are no error.
    QByteArray text = base64.toLatin1();
    // The whitespace has to go before the strict decoding below, which would reject the whole text
    // because of a single line break.
    text.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' '; });
    // Aborting on an error refuses damaged text as a whole, where the lenient mode would skip bad
    // characters and hand on shifted bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QByteArray bytes = *decoded;
    // The buffer reads from bytes itself, so bytes must stay alive and unchanged until the reader
    // is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size from the picture's head bounds what decoding it would allocate.
    const QSize size = reader.size();
    // The size is invalid when the format is not recognised or its head cannot be read. A side of
    // exactly kMaxPictureSide still passes.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Counts the steps from the first day to the second, not the days covered: 2024-01-01 to
// 2024-01-31 gives 30. A reversed range gives a negative number, and an unreadable date gives no
// value.
std::optional<qint64> ViewSupplier::daysBetween(const QString &fromDate, const QString &toDate)
{
    const QDate from = isoDay(fromDate);
    const QDate to = isoDay(toDate);
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    return from.daysTo(to);
}

// Builds the widgets first, then the connections, then resets the session's page state and starts
// loading. The load writes to labels, table and spinners at once, so it must come after all of
// them exist.
ViewSupplier::ViewSupplier(QString supplierID, QString totalOutstandingValue, QString entityID, QWidget *parent)
    : QWidget(parent), m_supplierID(std::move(supplierID)), m_entityID(std::move(entityID)),
      m_provider(SharedStates::get<SupplierProvider>()), m_model(new SupplierTransactionsModel(this))
{
    // Keeps the ID the page was opened with. m_supplierID may later be filled from the loaded
    // record, while the edit form and the reload after it go on using this one; for a page opened
    // by entity it stays empty, so the reload asks by entity again.
    m_inputSupplierID = m_supplierID;
    setObjectName(QStringLiteral("ViewSupplier"));
    // Lets the page itself hold the focus, which the deferred setFocus at the end needs and which
    // puts its shortcuts within reach.
    setFocusPolicy(Qt::StrongFocus);
    const QSizeF window = Responsive::windowSize(this);
    const TextStyle heading = Styles::getHeadingStyle(window.width(), window.height());
    const TextStyle body = Styles::getBodyStyle(window.width(), window.height(), QColor(0xFF424242));
    const TextStyle bold = Styles::getBodyStyle(window.width(), window.height(), Qt::black, true);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("viewSupplierBody"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // The header: picture, name, address, contact line, credit period; the balance box.
    auto *headerRow = new QHBoxLayout;
    m_pictureLabel = new QLabel(content);
    m_pictureLabel->setObjectName(QStringLiteral("supplierPicture"));
    m_pictureLabel->setFixedSize(kPictureSize, kPictureSize);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(m_pictureLabel, 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    m_nameLabel = new QLabel(content);
    m_nameLabel->setObjectName(QStringLiteral("supplierName"));
    heading.applyTo(m_nameLabel);
    m_addressLabel = new QLabel(content);
    m_addressLabel->setObjectName(QStringLiteral("supplierAddress"));
    m_addressLabel->setWordWrap(true);
    m_contactLabel = new QLabel(content);
    m_contactLabel->setObjectName(QStringLiteral("supplierContact"));
    m_creditLabel = new QLabel(content);
    m_creditLabel->setObjectName(QStringLiteral("supplierCreditPeriod"));
    for (QLabel *label : {m_addressLabel, m_contactLabel, m_creditLabel})
        body.applyTo(label);
    for (QLabel *label : {m_nameLabel, m_addressLabel, m_contactLabel, m_creditLabel})
        details->addWidget(label);
    details->addStretch();
    headerRow->addLayout(details, 1);

    auto *balanceColumn = new QVBoxLayout;
    auto *balanceBox = new QFrame(content);
    balanceBox->setObjectName(QStringLiteral("balanceBox"));
    balanceBox->setStyleSheet(QStringLiteral("#balanceBox { border: 1px solid #BFBFBF; border-radius: 6px; }"));
    auto *boxLayout = new QVBoxLayout(balanceBox);
    // Page 0 is the amount and page 1 the spinner; updateLoading switches by index.
    m_balanceStack = new QStackedWidget(balanceBox);
    m_balanceLabel = new QLabel(m_balanceStack);
    m_balanceLabel->setObjectName(QStringLiteral("supplierBalance"));
    m_balanceLabel->setAlignment(Qt::AlignCenter);
    heading.applyTo(m_balanceLabel);
    m_balanceStack->addWidget(m_balanceLabel);
    auto *balanceSpinner = new BusySpinner(22, QColor(AppColors::darkGreen), 3, m_balanceStack);
    balanceSpinner->setObjectName(QStringLiteral("balanceLoading"));
    m_balanceStack->addWidget(balanceSpinner);
    boxLayout->addWidget(m_balanceStack);
    auto *balanceBar = new QHBoxLayout;
    auto *balanceCaption = new QLabel(QStringLiteral("Balance"), balanceBox);
    bold.applyTo(balanceCaption);
    balanceBar->addWidget(balanceCaption);
    m_balanceButton = new QPushButton(balanceBox);
    m_balanceButton->setObjectName(QStringLiteral("balanceSettle"));
    m_balanceButton->setIcon(AppIcons::icon(AppIcons::Kind::Add, QColor(AppColors::darkGreen)));
    m_balanceButton->setToolTip(QStringLiteral("Settle"));
    m_balanceButton->setCursor(Qt::PointingHandCursor);
    balanceBar->addWidget(m_balanceButton);
    boxLayout->addLayout(balanceBar);
    balanceColumn->addWidget(balanceBox);
    m_editButton = new QPushButton(QStringLiteral("Edit"), content);
    m_editButton->setObjectName(QStringLiteral("supplierEdit"));
    m_editButton->setIcon(AppIcons::icon(AppIcons::Kind::Edit));
    balanceColumn->addWidget(m_editButton);
    balanceColumn->addStretch();
    headerRow->addLayout(balanceColumn);
    column->addLayout(headerRow);

    // The date range, on the right.
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addStretch();
    rangeRow->addWidget(new QLabel(QStringLiteral("From: "), content));
    m_fromButton = dateButton(QStringLiteral("fromDate"), content);
    rangeRow->addWidget(m_fromButton);
    rangeRow->addWidget(new QLabel(QStringLiteral("To: "), content));
    m_toButton = dateButton(QStringLiteral("toDate"), content);
    rangeRow->addWidget(m_toButton);
    m_viewButton = new QPushButton(QStringLiteral("View"), content);
    m_viewButton->setObjectName(QStringLiteral("viewTransactions"));
    m_viewButton->setCursor(Qt::PointingHandCursor);
    rangeRow->addWidget(m_viewButton);
    column->addLayout(rangeRow);

    // The column headers, each with its sort and filter menu, over the table.
    m_headerRow = new QWidget(content);
    m_headerRow->setObjectName(QStringLiteral("transactionHeaders"));
    m_headerRow->setAttribute(Qt::WA_StyledBackground, true);
    m_headerRow->setStyleSheet(QStringLiteral("#transactionHeaders { background: #E2F0D9; }"));
    auto *headers = new QHBoxLayout(m_headerRow);
    headers->setContentsMargins(0, 0, 0, 0);
    headers->setSpacing(0);
    // Headers are appended in column order, so m_headers[c] belongs to column c. showTransactions
    // and sizeColumns depend on that.
    for (int c = 0; c < SupplierTransactionsModel::kDataColumns; ++c) {
        // The menu callbacks run long after this loop, so they capture the key by value.
        const QString key = SupplierTransactionsModel::columnKey(c);
        ColumnHeaderParams params;
        auto *title = new QLabel(SupplierTransactionsModel::columnTitle(c));
        bold.applyTo(title);
        params.label = title;
        params.isSortable = SupplierTransactionsModel::isSortable(c);
        params.isFilterable = SupplierTransactionsModel::isFilterable(c);
        params.isSearchable = c == SupplierTransactionsModel::PaidAmount; // its box only closes the menu
        params.onClearSort = [this] { m_model->clearSorting(); };
        params.onSortAscending = [this, key] { m_model->sortByColumn(key, true); };
        params.onSortDescending = [this, key] { m_model->sortByColumn(key, false); };
        if (params.isFilterable) {
            // The filter starts without choices; showTransactions supplies them from the rows of
            // each load.
            params.filterOptions = QStringList();
            params.onFilterApply = [this, key](const QStringList &values) { m_model->setColumnFilter(key, values); };
        }
        auto *cell = new ColumnHeaderOptions(std::move(params), m_headerRow);
        cell->setObjectName(QStringLiteral("header_") + key);
        m_headers.append(cell);
        headers->addWidget(cell);
    }
    headers->addStretch();
    column->addWidget(m_headerRow);

    // Page 0 is the table and page 1 its spinner, selected by updateLoading.
    m_tableStack = new QStackedWidget(content);
    m_table = new QTableView(m_tableStack);
    m_table->setObjectName(QStringLiteral("transactionsTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row of header widgets above replaces the table's own header, and sizeColumns keeps both
    // at the same widths.
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 14);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setShowGrid(false);
    // Without tracking, mouse moves would arrive only while a button is held, and the hovered row
    // could not follow the pointer.
    m_table->setMouseTracking(true);
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
    // The viewport receives the mouse and resize events and the table the key presses, so the
    // filter is needed on both.
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    m_table->setMinimumHeight(int(window.height() * 0.44));
    m_tableStack->addWidget(m_table);
    auto *tableLoading = new QWidget(m_tableStack);
    auto *tableLoadingLayout = new QVBoxLayout(tableLoading);
    auto *tableSpinner = new BusySpinner(28, QColor(AppColors::darkGreen), 3, tableLoading);
    tableSpinner->setObjectName(QStringLiteral("transactionsLoading"));
    tableLoadingLayout->addWidget(tableSpinner, 0, Qt::AlignCenter);
    m_tableStack->addWidget(tableLoading);
    column->addWidget(m_tableStack, 1);

    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("pageMessage"));
    m_messageLabel->setStyleSheet(QStringLiteral("#pageMessage { background: #D32F2F; color: white; padding: 8px;"
                                                 " border-radius: 4px; }"));
    m_messageLabel->hide();
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(m_messageLabel, 1);
    m_messageClose = new QPushButton(QStringLiteral("Close"), content);
    m_messageClose->setObjectName(QStringLiteral("pageMessageClose"));
    m_messageClose->hide();
    messageRow->addWidget(m_messageClose);
    column->addLayout(messageRow);
    // One timer hides the message and its Close button together, whichever kind of message started
    // it.
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &QTimer::timeout, m_messageLabel, &QLabel::hide);
    connect(m_messageTimer, &QTimer::timeout, m_messageClose, &QPushButton::hide);
    connect(m_messageClose, &QPushButton::clicked, this, [this] {
        m_messageTimer->stop();
        m_messageLabel->hide();
        m_messageClose->hide();
    });

    // Made without a parent, the slot is handed to the scaffold through the options below.
    m_sideSlot = new QWidget;
    m_sideSlot->setObjectName(QStringLiteral("transactionPanelSlot"));
    auto *sideLayout = new QVBoxLayout(m_sideSlot);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sidePanel = new SupplierSidePanel(m_sideSlot);
    sideLayout->addWidget(m_sidePanel);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = m_sideSlot;
    options.icon = AppIcons::icon(AppIcons::Kind::Add, Qt::white);
    // The callback holds the page by a guarded pointer, so a call after the page has gone does
    // nothing.
    const QPointer<ViewSupplier> self(this);
    m_scaffold = new CommonStructureView(
        content, {},
        [self] {
            if (self)
                Q_EMIT self->addSupplierRequested();
        },
        QStringLiteral("Purchase"), true, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    // The spinner lies in no layout. updateLoading and resizeEvent centre it by hand, and it is
    // raised over the scaffold when shown.
    m_pageSpinner = new BusySpinner(36, QColor(AppColors::darkGreen), 3, this);
    m_pageSpinner->setObjectName(QStringLiteral("supplierLoading"));
    m_pageSpinner->hide();

    // The shortcut works while the focus is on the page or one of its children, so the same key in
    // another window does not reach it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ViewSupplier::handleEscape);
    // A click handler cannot wait for a coroutine, so the task is started detached, with a text
    // that names it.
    connect(m_fromButton, &QPushButton::clicked, this,
            [this] { fireAndForget(selecttransactionFromDate(), QStringLiteral("supplier from date")); });
    connect(m_toButton, &QPushButton::clicked, this,
            [this] { fireAndForget(selecttransactionToDate(), QStringLiteral("supplier to date")); });
    connect(m_viewButton, &QPushButton::clicked, this,
            [this] { fireAndForget(viewPressed(), QStringLiteral("supplier transactions")); });
    connect(m_balanceButton, &QPushButton::clicked, this, [this] {
        Q_EMIT settlementRequested();
        SettlementOpening::open(this, true);
    });
    connect(m_editButton, &QPushButton::clicked, this, &ViewSupplier::editRequested);
    // The Edit button emits a signal and the page answers its own signal, so others can watch the
    // request as well.
    connect(this, &ViewSupplier::editRequested, this,
            [this] { fireAndForget(editSupplier(), QStringLiteral("supplier edit")); });
    connect(this, &ViewSupplier::addSupplierRequested, this,
            [this] { fireAndForget(addSupplier(), QStringLiteral("supplier registration")); });
    // A click in the pay column pays only when the row is payable; there and elsewhere it
    // otherwise selects the row. Enter on the table arrives here too, because eventFilter emits
    // the same signal.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == SupplierTransactionsModel::PayAction
            && index.data(SupplierTransactionsModel::PayableRole).toBool()) {
            Q_EMIT paymentRequested(m_model->shownRecord(index.row()));
            fireAndForget(showInvoicePopup(index.row()), QStringLiteral("supplier invoice payment"));
        } else {
            selectRow(index.row());
        }
    });
    // Slots run in the order they are connected: the shown rows are published to the session
    // first, then the side panel is refreshed.
    connect(m_model, &SupplierTransactionsModel::shownRowsChanged, this, &ViewSupplier::publishShownRows);
    connect(m_model, &SupplierTransactionsModel::shownRowsChanged, this, &ViewSupplier::showSelectedTransaction);
    connect(m_sidePanel, &SupplierSidePanel::printRequested, this,
            [this] { fireAndForget(printSelected(), QStringLiteral("supplier purchase bill")); });
    auto *print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this,
            [this] { fireAndForget(printSelected(), QStringLiteral("supplier purchase bill")); });
    // A settlement changes range, balance and rows in the shared model, and this connection brings
    // them onto the page.
    connect(&SupplierModel::session(), &SupplierModel::changed, this, &ViewSupplier::takeSharedTransactions);
    if (auto *settle = SharedStates::get<SupplierSettlementController>())
        connect(settle, &SupplierSettlementController::changed, this, &ViewSupplier::updatePaymentLock);
    if (m_provider)
        connect(m_provider, &SupplierProvider::changed, this, &ViewSupplier::updateLoading);
    // Enter presses the page's buttons as Space does.
    for (QPushButton *button :
         {m_balanceButton, m_editButton, m_fromButton, m_toButton, m_viewButton, m_sidePanel->printButton()})
        button->installEventFilter(this);
    setViewColour(QColor(kViewIdle));

    // Opening: the side panel folds away after the first frame, the query lists reset,
    // the balance is the caller's, and the supplier loads.
    QTimer::singleShot(0, this, [] {
        // This runs from the event loop after the constructor has returned, so the store is tested
        // again at that moment.
        if (SharedStates::store())
            if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
                collapse->setCollapse(true);
    });
    // The session model outlives pages, so selections and balance left by an earlier supplier are
    // replaced before the first query.
    SupplierModel &model = SupplierModel::session();
    model.selectedPaymentStatuses = allPaymentStatuses();
    model.selectedTransactionTypes = allTransactionTypes();
    model.totalOutstandingValue = totalOutstandingValue;
    // Clears the details of the supplier shown before, so they do not appear while the new record
    // is on its way.
    blankHeader();
    // With an entity ID alone the supplier ID is still empty here; fetchSupplierDetails repeats
    // this call once the ID is known.
    addReturnNumbersToPaymentModes();
    updatePaymentLock();
    fireAndForget(fetchSupplierDetails(m_supplierID), QStringLiteral("supplier details"));
    // A page under construction is not yet shown and cannot hold the focus, so taking it waits for
    // the event loop.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFocus(Qt::OtherFocusReason);
    });
}

// The timer's context is the application and the lambda captures nothing, because this page no
// longer exists when it runs.
ViewSupplier::~ViewSupplier()
{
    // The side panel comes back for the page below, at the end of this frame.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (!SharedStates::store())
            return;
        if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>()) {
            collapse->setCollapse(false);
            collapse->toggleCollapse();
        }
    });
}

QString ViewSupplier::fromDate() const
{
    return SupplierModel::session().fromDate;
}

QString ViewSupplier::toDate() const
{
    return SupplierModel::session().toDate;
}

QString ViewSupplier::pageMessage() const
{
    // isVisible is false while a parent is hidden, whereas isHidden tells whether the label itself
    // was hidden. A message set before the page is on screen therefore counts as shown.
    return m_messageLabel->isVisible() || !m_messageLabel->isHidden() ? m_messageLabel->text() : QString();
}

// Empties the header fields of the shared model. The balance is not among them, so the caller's
// amount stays while the supplier loads.
void ViewSupplier::blankHeader()
{
    SupplierModel &model = SupplierModel::session();
    for (QString *text : {&model.supplierName, &model.contactNo, &model.email, &model.creditPeriod, &model.unitNo,
                          &model.street, &model.locality, &model.area, &model.city, &model.pin, &model.state,
                          &model.profileImage})
        text->clear();
    showHeader();
}

// Fills the header from the shared model alone, so callers must update the model first. Lines
// without text are hidden and take up no space.
void ViewSupplier::showHeader()
{
    const SupplierModel &model = SupplierModel::session();
    m_nameLabel->setText(model.supplierName);
    m_nameLabel->setVisible(!model.supplierName.isEmpty());
    const QString address = model.completeAddress();
    m_addressLabel->setText(address);
    m_addressLabel->setVisible(!address.isEmpty());
    // Phone and mail are gathered in a list so that the separator appears only between two entries
    // and not beside a single one.
    QStringList contact;
    if (!model.contactNo.isEmpty())
        contact << QStringLiteral("☎ ") + model.contactNo;
    if (!model.email.isEmpty())
        contact << QStringLiteral("✉ ") + model.email;
    m_contactLabel->setText(contact.join(QStringLiteral(" | ")));
    m_contactLabel->setVisible(!contact.isEmpty());
    m_creditLabel->setText(model.creditPeriod);
    m_creditLabel->setVisible(!model.creditPeriod.isEmpty());
    m_balanceLabel->setText(QStringLiteral("₹ ") + model.totalOutstandingValue);

    const QImage picture = decodePicture(model.profileImage);
    m_pictureDecoded = !picture.isNull();
    if (m_pictureDecoded)
        m_pictureLabel->setPixmap(circular(picture, kPictureSize));
    else
        m_pictureLabel->setPixmap(AppIcons::pixmap(AppIcons::Kind::CashRegister, kPictureSize / 2,
                                                   QColor(AppColors::darkGreen)));
    // A supplier without a picture is an ordinary case and is not logged; text that is present but
    // does not decode is.
    if (!model.profileImage.isEmpty() && !m_pictureDecoded)
        Logger::writeLog(QStringLiteral("The supplier's picture did not decode; the placeholder is shown"));
}

// Maps three flags to three indicators: the provider's flag covers balance and table, the
// transaction flag the table alone, and the supplier flag the spinner over the page. Call it after
// changing one of the page's own flags, as nothing else applies them.
void ViewSupplier::updateLoading()
{
    const bool shared = m_provider && m_provider->isLoading();
    m_balanceStack->setCurrentIndex(shared ? 1 : 0);
    m_tableStack->setCurrentIndex(shared || m_isTransactionLoading ? 1 : 0);
    m_pageSpinner->setVisible(m_isSupplierLoading);
    if (m_isSupplierLoading) {
        // Centres the spinner by hand: a page 1000 wide and a spinner 36 wide give x = 482.
        m_pageSpinner->move((width() - m_pageSpinner->width()) / 2, (height() - m_pageSpinner->height()) / 2);
        m_pageSpinner->raise();
    }
    // The balance text is refreshed here as well, so a payment that changes the amount need not
    // rebuild the whole header.
    m_balanceLabel->setText(QStringLiteral("₹ ") + SupplierModel::session().totalOutstandingValue);
}

// Loads the supplier's record, then its transactions for a fresh default range. The ID is taken by
// value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> ViewSupplier::fetchSupplierDetails(QString supplierID)
{
    const QPointer<ViewSupplier> self(this);
    SupplierModel::session().supplierID = supplierID;
    m_supplierID = supplierID;
    m_isSupplierLoading = true;
    // The table is emptied before the request, so rows of the previous supplier are not shown
    // under a new one.
    m_model->setTransactions({});
    blankHeader();
    updateLoading();

    QJsonObject query;
    // The supplier ID wins over the entity ID. With neither, the query goes out empty.
    if (!supplierID.isEmpty())
        query.insert(QStringLiteral("supplierID"), supplierID);
    else if (!m_entityID.isEmpty())
        query.insert(QStringLiteral("entityID"), m_entityID);
    const QJsonObject record = co_await getSupplierByIDService(query, this);
    // The page may have been closed during the request; from here on its members may be touched
    // only after this test.
    if (!self)
        co_return;
    // An empty record leaves the header blank and the table empty, and control falls through to
    // the end, where the page spinner stops.
    if (!record.isEmpty()) {
        SupplierModel &model = SupplierModel::session();
        // The whole record is kept because the edit form and the printed bill are filled from it
        // later.
        model.supplierdata = record;
        model.supplierName = recordText(record, "entityName");
        model.contactNo = recordText(record, "adminContactNo");
        model.email = recordText(record, "adminEmail");
        model.creditPeriod = recordText(record, "creditPeriod");
        model.profileImage = recordText(record, "profileImage");
        const QMap<QString, QString> address = resolveSupplierAddress(record);
        model.unitNo = address.value(QStringLiteral("unitNo"));
        model.street = address.value(QStringLiteral("street"));
        model.locality = address.value(QStringLiteral("locality"));
        model.area = address.value(QStringLiteral("area"));
        model.city = address.value(QStringLiteral("city"));
        model.pin = address.value(QStringLiteral("pin"));
        model.state = address.value(QStringLiteral("state"));
        // A page opened by entity takes the supplier's ID from its record, for its query
        // and payments.
        if (self->m_supplierID.isEmpty()) {
            self->m_supplierID = recordText(record, "supplierID");
            model.supplierID = self->m_supplierID;
        }
        Logger::writeLog(QStringLiteral("Supplier loaded: ") + self->m_supplierID);
        // The returns are looked up by supplier ID, which may have been filled in just above, so
        // the lookup is repeated.
        self->addReturnNumbersToPaymentModes();
        self->showHeader();
        // The range has to be set before the transactions are fetched, since that query reads both
        // dates from the shared model.
        self->intialiseDate();
        // The page spinner ends here because the transactions that follow have a spinner of their
        // own over the table.
        self->m_isSupplierLoading = false;
        self->updateLoading();
        co_await self->fetchtransactionDataByDateRange();
        if (!self)
            co_return;
    }
    self->m_isSupplierLoading = false;
    self->updateLoading();
}

// Ends the range today in local time and starts it kDefaultRangeSeconds earlier. It runs with each
// successful load of the supplier, so a range picked by hand is replaced after an edit.
void ViewSupplier::intialiseDate()
{
    const QDateTime now = CalculationClock::now().toLocalTime();
    SupplierModel &model = SupplierModel::session();
    model.toDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    model.fromDate = now.addSecs(-kDefaultRangeSeconds).date().toString(QStringLiteral("yyyy-MM-dd"));
    showRange();
}

void ViewSupplier::showRange()
{
    m_fromButton->setText(fromDate());
    m_toButton->setText(toDate());
}

// The colour is part of the style sheet, so the whole sheet is set again. m_viewColour remembers
// the colour last applied.
void ViewSupplier::setViewColour(const QColor &colour)
{
    m_viewColour = colour;
    m_viewButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; text-decoration: underline;"
                                               " background: transparent; border: none; padding: 6px 14px; }"
                                               " QPushButton:focus { background: #E2F0D9; }")
                                    .arg(Styles::cssColor(colour)));
}

// The button keeps its busy colour for as long as the fetch runs. The fetch returns normally when
// it refuses a range too, so the idle colour comes back in that case as well.
QCoro::Task<void> ViewSupplier::viewPressed()
{
    const QPointer<ViewSupplier> self(this);
    setViewColour(QColor(kViewBusy));
    co_await fetchtransactionDataByDateRange();
    if (self)
        self->setViewColour(QColor(kViewIdle));
}

// Checks the range, sends the query and shows the reply if no newer query has started meanwhile.
// Failures are reported on the page and leave the table's present rows in place.
QCoro::Task<void> ViewSupplier::fetchtransactionDataByDateRange()
{
    const QPointer<ViewSupplier> self(this);
    const SupplierModel &model = SupplierModel::session();
    const QString from = model.fromDate;
    const QString to = model.toDate;
    Logger::writeLog(QStringLiteral("from date is ") + from);
    Logger::writeLog(QStringLiteral("to date is ") + to);
    if (from.isEmpty() || to.isEmpty()) {
        Logger::writeLog(QStringLiteral("Both from and to dates are required."));
        co_return;
    }
    const std::optional<qint64> days = daysBetween(from, to);
    // A range of exactly kMaxRangeDays passes. Dates that do not parse give no day count and are
    // not stopped here.
    if (days && *days > kMaxRangeDays) {
        showPageMessage(QStringLiteral("The date range cannot exceed 6 months."));
        co_return;
    }
    // Numbers the query so that its reply can be recognised as outdated: if query 2 starts while
    // query 1 is out, the late reply of 1 finds m_latestQuery at 2 and is dropped.
    const quint64 request = ++m_latestQuery;
    // The flag is raised after the early returns above, which would otherwise leave the table's
    // spinner running.
    m_isTransactionLoading = true;
    updateLoading();
    const QString address = transactionsAddress(from, to, m_supplierID, model.selectedPaymentStatuses,
                                                model.selectedTransactionTypes);
    Logger::writeLog(QStringLiteral("the url is ") + address);
    try {
        const std::optional<HttpResponse> response = co_await CustomHttpClient::get(address, this);
        if (!self)
            co_return;
        // A missing reply, a body that is not an array and an entry of the wrong kind are all
        // turned into exceptions, so a single handler below logs and reports them.
        if (!response)
            throw std::runtime_error("no reply");
        const std::optional<QJsonDocument> document = response->json();
        if (!document || !document->isArray())
            throw std::runtime_error("the reply is not a JSON array");
        QList<QJsonObject> records;
        // The list is completed before anything is shown, so one bad entry rejects the whole reply
        // rather than leaving a partial table.
        for (const QJsonValue &entry : document->array()) {
            if (!entry.isObject())
                throw std::runtime_error("a transaction is not a JSON object");
            records.append(entry.toObject());
        }
        Logger::writeLog(QStringLiteral("The Supplier transaction data from backend: ")
                         + QString::number(records.size()) + QStringLiteral(" rows"));
        // A query overtaken by a newer one would show another range.
        if (request == self->m_latestQuery)
            self->showTransactions(std::move(records));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while fetching data: ") + QString::fromUtf8(error.what()));
        // The rows shown stay; the user learns they are not the range asked for.
        if (self && request == self->m_latestQuery)
            self->showPageMessage(kTransactionsFailed);
    }
    // The handler above also ends up here, so the page is tested once more before its members are
    // used.
    if (!self)
        co_return;
    // Only the newest query may end the loading state; one that was overtaken leaves the spinner
    // to its successor.
    if (request == self->m_latestQuery) {
        self->m_isTransactionLoading = false;
        self->updateLoading();
    }
}

void ViewSupplier::showTransactions(QList<QJsonObject> records)
{
    // The selection is dropped before the model changes, because a change of the shown rows
    // refreshes the side panel by this index, and an old number would point at an unrelated row.
    m_selectedIndex = -1;
    m_model->setTransactions(std::move(records));
    // The choices of this load, for every filterable column.
    for (int c = 0; c < SupplierTransactionsModel::kDataColumns; ++c)
        if (SupplierTransactionsModel::isFilterable(c))
            m_headers[c]->setFilterOptions(m_model->filterChoices(SupplierTransactionsModel::columnKey(c)));
}

// Writes the rows as shown, after sorting and filtering, to the shared model. The copy in
// m_published lets takeSharedTransactions tell these rows from ones put there by others.
void ViewSupplier::publishShownRows()
{
    QJsonArray rows;
    for (const QJsonObject &record : m_model->shownRecords())
        rows.append(record);
    m_published = rows;
    SupplierModel::session().transactionextractedData = rows;
}

void ViewSupplier::takeSharedTransactions()
{
    // A settlement from this page reset the range, lowered the balance and reloaded the
    // rows into SupplierModel: the page shows them as its own reply.
    const SupplierModel &model = SupplierModel::session();
    showRange();
    updateLoading();
    // Equal contents mean the model still holds this page's own rows. Loading them again would
    // drop the selection for nothing.
    if (model.transactionextractedData == m_published)
        return;
    QList<QJsonObject> records;
    // Entries that are not objects are skipped here, whereas the page's own query rejects its
    // whole reply for one.
    for (const QJsonValue &entry : model.transactionextractedData)
        if (entry.isObject())
            records.append(entry.toObject());
    ++m_latestQuery; // a query of the old range still out no longer counts
    // The query just made outdated will not lower this flag itself, so it is done here.
    m_isTransactionLoading = false;
    showTransactions(std::move(records));
    updateLoading();
}

// Accepts a day up to and including the end of the range: with an end of 2024-05-10 the 10th
// passes and the 11th is refused. A refusal leaves the range unchanged. No query starts here; the
// View button does that.
bool ViewSupplier::takeFromDate(const QDate &day)
{
    const QDate to = isoDay(toDate());
    // An end date that is missing or unreadable sets no limit.
    if (to.isValid() && day > to) {
        showPageMessage(QStringLiteral("The 'From' date must be before the 'To' date."));
        return false;
    }
    SupplierModel::session().fromDate = day.toString(QStringLiteral("yyyy-MM-dd"));
    showRange();
    return true;
}

// The mirror of takeFromDate: the start day itself is accepted and an earlier day refused.
bool ViewSupplier::takeToDate(const QDate &day)
{
    const QDate from = isoDay(fromDate());
    if (from.isValid() && day < from) {
        showPageMessage(QStringLiteral("The 'To' date must be after the 'From' date."));
        return false;
    }
    SupplierModel::session().toDate = day.toString(QStringLiteral("yyyy-MM-dd"));
    showRange();
    return true;
}

// Closing the picker without a choice gives an invalid day and leaves the range as it was.
QCoro::Task<void> ViewSupplier::selecttransactionFromDate()
{
    const QPointer<ViewSupplier> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, lastPickableDate(), firstPickableDate(), m_fromButton);
    // This works on the local result alone, so it may come before the test whether the page still
    // exists.
    const QDate day = pickedDay(picked);
    if (!self || !day.isValid())
        co_return;
    self->takeFromDate(day);
}

// Works as the picker of the start date does, with takeToDate checking the day against that start.
QCoro::Task<void> ViewSupplier::selecttransactionToDate()
{
    const QPointer<ViewSupplier> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, lastPickableDate(), firstPickableDate(), m_toButton);
    const QDate day = pickedDay(picked);
    if (!self || !day.isValid())
        co_return;
    self->takeToDate(day);
}

void ViewSupplier::showPageMessage(const QString &text)
{
    m_messageLabel->setText(text);
    m_messageLabel->show();
    // Starting a running timer restarts it, so a new message gets its full time even when it
    // replaces an older one.
    m_messageTimer->start(kPageMessageMs);
}

// The index counts shown rows, not loaded ones. It must be set before the side panel is refreshed,
// which reads it.
void ViewSupplier::selectRow(int row)
{
    m_showTransactionPanel = true;
    m_selectedIndex = row;
    if (SharedStates::store())
        if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
            collapse->openSidebar();
    showSelectedTransaction();
    Q_EMIT transactionSelected(row);
}

// Undoes one thing per key press, in this order: the payment popup, the supplier form, the
// selected transaction, and at last the page itself.
void ViewSupplier::handleEscape()
{
    // A popup of the page goes first, wherever the keys are.
    if (m_paymentPopup && m_paymentPopup->isVisible()) {
        m_paymentPopup->reject();
        return;
    }
    if (m_supplierPopup && m_supplierPopup->isVisible()) {
        m_supplierPopup->reject();
        return;
    }
    // This flag is raised by selectRow, so with no row chosen since the last Escape the key goes
    // straight on to closing the page.
    if (m_showTransactionPanel) {
        m_showTransactionPanel = false;
        m_selectedIndex = -1;
        m_table->clearSelection();
        return;
    }
    closePage();
}

void ViewSupplier::closePage()
{
    Navigator *navigator = GlobalKeyService::navigator();
    // The page pops only while it is the current one and another lies below; otherwise the call
    // could remove some other page or the last one.
    if (navigator && navigator->currentPage() == this && navigator->canPop())
        navigator->pop();
}

// Handles Enter on buttons, resizing and hovering over the table's viewport, and Enter on a table
// row. Other events go on unchanged.
bool ViewSupplier::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QPushButton *>(watched)) {
        if (event->type() == QEvent::KeyPress && clickOnPlainEnter(button, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (watched == m_table->viewport()) {
        // The viewport also changes width when a vertical scroll bar appears or the side panel
        // opens, without the page itself being resized.
        if (event->type() == QEvent::Resize) {
            sizeColumns();
        } else if (event->type() == QEvent::MouseMove) {
            // The event's position is already relative to the viewport, as indexAt expects. Below
            // the last row the index is invalid and the hover ends.
            const QModelIndex index = m_table->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            m_model->setHoveredRow(index.isValid() ? index.row() : -1);
        } else if (event->type() == QEvent::Leave) {
            m_model->setHoveredRow(-1);
        }
    } else if (watched == m_table && event->type() == QEvent::KeyPress) {
        // Enter on a row opens it, or pays it from its pay column.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            // Emitting the table's own signal sends Enter through the same handler as a mouse
            // click, so paying and selecting follow one rule.
            Q_EMIT m_table->clicked(m_table->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewSupplier::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeColumns();
    if (m_pageSpinner->isVisible())
        m_pageSpinner->move((width() - m_pageSpinner->width()) / 2, (height() - m_pageSpinner->height()) / 2);
}

// Shares out the viewport's width among the columns and gives the header cells the same widths.
// The last column takes what rounding down leaves: with a width of 101 and shares of 0.5 and 0.3,
// the columns get 50, 30 and 21.
void ViewSupplier::sizeColumns()
{
    const int width = m_table->viewport()->width();
    int used = 0;
    for (int c = 0; c < SupplierTransactionsModel::ColumnCount; ++c) {
        const int share = c == SupplierTransactionsModel::ColumnCount - 1
                              ? qMax(0, width - used)
                              : int(width * SupplierTransactionsModel::columnWidthShare(c));
        m_table->setColumnWidth(c, share);
        // Headers exist for the data columns alone, so columns beyond them have no cell to resize.
        if (c < m_headers.size())
            m_headers[c]->setFixedWidth(share);
        used += share;
    }
}

// With nothing selected the first shown row stands in. For three rows, index -1 gives row 0 and
// index 5 gives nothing; an empty table gives nothing in either case. The panel and printing both
// use this choice.
std::optional<QJsonObject> ViewSupplier::selectedTransaction() const
{
    const int position = m_selectedIndex < 0 ? 0 : m_selectedIndex;
    if (position >= m_model->shownCount())
        return std::nullopt;
    return m_model->shownRecord(position);
}

void ViewSupplier::showSelectedTransaction()
{
    m_sidePanel->setTransaction(selectedTransaction());
}

// The payment modes are derived from the list of returns, so the returns have to be looked up
// first.
void ViewSupplier::addReturnNumbersToPaymentModes()
{
    SupplierModel &model = SupplierModel::session();
    model.returnList = InvoicePaymentState::findReturnsBySupplierID(m_supplierID);
    model.paymentModes = InvoicePaymentState::paymentModesFor(model.returnList);
}

// Without a settlement controller the payments stay unlocked. With one, the pay actions are locked
// while it has a payment under way.
void ViewSupplier::updatePaymentLock()
{
    const auto *settle = SharedStates::get<SupplierSettlementController>();
    m_model->setPaymentsLocked(settle && settle->paymentInProgress());
}

// Unlike showPageMessage, this shows the Close button and uses its own display time.
void ViewSupplier::showPaymentFailed()
{
    m_messageLabel->setText(kPaymentFailed);
    m_messageLabel->show();
    m_messageClose->show();
    m_messageTimer->start(kPaymentFailedMs);
}

QCoro::Task<void> ViewSupplier::showInvoicePopup(int position)
{
    // One payment popup may be open at a time. The position is checked because the rows can have
    // changed since the click.
    if (m_paymentPopup || position < 0 || position >= m_model->shownCount())
        co_return;
    const QPointer<ViewSupplier> self(this);
    const QJsonObject record = m_model->shownRecord(position);
    // Sorting, filtering or a reload can move shown rows while the popup is open. The loaded index
    // and the generation are therefore taken now, to find the same record again afterwards.
    const int loaded = m_model->loadedIndex(position);
    const quint64 generation = m_model->loadGeneration();
    // The payment state belongs to the page and is reused, so it is opened afresh with today's
    // local date for each popup.
    m_payment.open(CalculationClock::now().toLocalTime().date());
    const QPointer<InvoicePaymentPopup> popup(
        new InvoicePaymentPopup(this, m_payment, record, record, SupplierModel::session().returnList));
    m_paymentPopup = popup.data();
    QCoro::Task<std::optional<int>> waiting = awaitDialog(popup.data());
    const std::optional<int> result = co_await std::move(waiting);
    // The popup is a child of the page and may have been destroyed with it, hence the guarded
    // pointer.
    if (popup)
        popup->deleteLater();
    if (!self)
        co_return;
    // The request goes on after the popup has closed.
    if (result && *result == QDialog::Accepted)
        fireAndForget(self->pushPayment(loaded, generation, record), QStringLiteral("supplier invoice payment"));
}

// Sends the payment of one invoice and updates the row, the returns used and the balance locally
// on success. The record is the coroutine's own copy: it is marked as loading, changed by the
// outcome and written back at the end.
QCoro::Task<void> ViewSupplier::pushPayment(int loadedIndex, quint64 generation, QJsonObject record)
{
    const QPointer<ViewSupplier> self(this);
    SupplierSettlementController *settle = SharedStates::get<SupplierSettlementController>();
    if (m_supplierID.isEmpty()) {
        showPageMessage(kNoSupplierToPay);
        co_return;
    }
    // The controller is shared, so a payment started elsewhere blocks this one too.
    if (!settle || settle->paymentInProgress()) {
        showWarningFlashBar(this, QStringLiteral("Another payment is under way"));
        co_return;
    }
    // Amount, returns and body are read before the request is awaited, because m_payment may be
    // refilled by another popup in the meantime.
    const Money amount = m_payment.typedAmount().value_or(Money());
    const QList<QJsonObject> returns = m_payment.selectedReturns();
    const PurchaseRequest::OrderedJson body = m_payment.paymentBody(m_supplierID, record);
    Logger::writeLog(QStringLiteral("Supplier payment of one invoice for supplierID: ") + m_supplierID);
    // The row is marked as busy while the request is out; the same key is set to false below for
    // success and failure alike.
    record.insert(QStringLiteral("isIconLoading"), true);
    m_model->replaceRecord(generation, loadedIndex, record);
    QCoro::Task<std::optional<HttpResponse>> sending = settle->sendPayment(this, body);
    const std::optional<HttpResponse> reply = co_await std::move(sending);
    if (!self)
        co_return;
    // Only a reply with status 200 counts as paid. Any other status and a missing reply take the
    // failure branch.
    if (reply && reply->statusCode == 200) {
        for (const QJsonObject &paid : returns) {
            const QString returnNo = NumberText::textOf(paid.value(QLatin1String("returnNo")));
            // The shown rows are read anew for each return, since replacing a record can change
            // what is shown and in which order.
            const QList<QJsonObject> shown = self->m_model->shownRecords();
            for (int i = 0; i < shown.size(); ++i) {
                if (!SupplierTransactionsModel::isReturnRow(shown[i])
                    || NumberText::textOf(shown[i].value(QLatin1String("returnNo"))) != returnNo)
                    continue;
                QJsonObject settled = shown[i];
                settled.insert(QStringLiteral("status_payment_settle"), QStringLiteral("Settled"));
                // i counts shown rows while the model replaces by loaded index, so it has to be
                // translated.
                self->m_model->replaceRecord(generation, self->m_model->loadedIndex(i), settled);
                break;
            }
        }
        // The reload of the outstanding list is not awaited; the row and balance below are updated
        // without waiting for it.
        fireAndForget(self->getOutstandingSupplierList(), QStringLiteral("the outstanding suppliers"));
        SupplierModel &model = SupplierModel::session();
        // The balance is reduced locally by the amount paid, so the page shows the new figure
        // before the reloaded list arrives.
        model.totalOutstandingValue = InvoicePaymentState::balanceAfter(model.totalOutstandingValue, amount);
        record = InvoicePaymentState::paidRecord(record, amount);
        self->m_payment.clearSelections();
    } else {
        if (self->m_provider)
            self->m_provider->setIsLoading(false);
        self->showPaymentFailed();
        // Whether a payment without a reply was recorded is unknown: ask the service.
        if (!reply)
            fireAndForget(self->getOutstandingSupplierList(), QStringLiteral("the outstanding suppliers"));
    }
    // Both outcomes pass through here; without this the row would stay marked as busy. After a
    // success the record already carries the payment.
    record.insert(QStringLiteral("isIconLoading"), false);
    self->m_model->replaceRecord(generation, loadedIndex, record);
    self->updatePaymentLock();
    self->updateLoading();
}

// Reloads the outstanding suppliers through the settlement controller, then looks up the returns
// again, as a payment may have used some of them.
QCoro::Task<void> ViewSupplier::getOutstandingSupplierList()
{
    const QPointer<ViewSupplier> self(this);
    SupplierSettlementController *settle = SharedStates::get<SupplierSettlementController>();
    if (!settle)
        co_return;
    QCoro::Task<void> reload = settle->getOutstandingSupplierList(this);
    co_await std::move(reload);
    if (!self)
        co_return;
    Logger::writeLog(QStringLiteral("the outstanding list data, pulled after payment done into view supplier"));
    self->addReturnNumbersToPaymentModes();
    // The provider's flag is lowered only if it is still up, which avoids setting it again without
    // need.
    if (self->m_provider && self->m_provider->isLoading())
        self->m_provider->setIsLoading(false);
    Logger::writeLog(QStringLiteral("supplier data get "));
}

// Prints the selected transaction, or the first shown row when none is selected. The page is not
// used after the awaits, so no guard for it is needed.
QCoro::Task<void> ViewSupplier::printSelected()
{
    const std::optional<QJsonObject> transaction = selectedTransaction();
    // A bill without item rows is refused rather than printed empty.
    if (!transaction || !transaction->value(QLatin1String("inventoryDetails")).isArray()) {
        showWarningFlashBar(this, kNothingToPrint);
        co_return;
    }
    // The bill is a shared object that is reused; filling it first empties its rows, so those of
    // an earlier print do not remain.
    PurchaseBillModel &bill = PurchaseInvoiceData::purchaseBillData();
    SupplierBill::setDataToBillModel(bill, SupplierBill::billMap(*transaction, SupplierModel::session().supplierdata));
    Logger::writeLog(QStringLiteral("PRINT      |  generating pdf bill outstanding supplier screen..."));
    QCoro::Task<std::optional<QString>> writing = BillPdfGenerator::generatePdf(bill);
    const std::optional<QString> file = co_await std::move(writing);
    // Without a file there is nothing to open, and the print ends here.
    if (!file)
        co_return;
    Logger::writeLog(QStringLiteral("PRINT      | ") + QStringLiteral(" pdf bill file:") + *file);
    QCoro::Task<bool> opening = FileHandleApi::openFile(*file);
    co_await std::move(opening);
}

// Copies a supplier's record into the shared form fields that the edit popup works on. Fields
// missing from the record become empty, so values from an earlier form do not remain in the fields
// set here.
void ViewSupplier::populatePurchaseViewModelSupplierControllers(const QJsonObject &record)
{
    // Some values come under either of two keys. The second is tried when the first is missing,
    // null or empty: an empty "pan" with a filled "PAN" gives the latter.
    const auto text = [&record](const char *key, const char *otherKey = nullptr) {
        QString value = recordText(record, key);
        if (value.isEmpty() && otherKey)
            value = recordText(record, otherKey);
        return value;
    };
    PurchaseViewModel &view = PurchaseViewModel::session();
    SupplierFormFields &f = view.supplierForm();
    const QString period = text("creditPeriod");
    // A record without a credit period selects the entry "None" instead of an empty choice.
    f.selectedCreditPeriod = period.isEmpty() ? QStringLiteral("None") : period;
    f.category.clear();
    const QMap<QString, QString> address = resolveSupplierAddress(record);
    f.unitNoController = address.value(QStringLiteral("unitNo"));
    f.streetController = address.value(QStringLiteral("street"));
    f.localityController = address.value(QStringLiteral("locality"));
    f.areaController = address.value(QStringLiteral("area"));
    f.cityController = address.value(QStringLiteral("city"));
    f.pincodeController = address.value(QStringLiteral("pin"));
    f.selectedState = address.value(QStringLiteral("state"));
    view.supplierController() = text("entityName");
    f.panController = text("pan", "PAN");
    f.gstNumberController = text("gstin", "gst");
    f.cinController = text("cin", "CIN");
    f.contactNumberController = text("contactNo", "adminContactNo");
    f.emailController = text("email", "adminEmail");
    f.pocNameController = text("pocName");
    f.pocContactController = text("pocContactNo");
    f.creditController = text("creditDate");
    f.bankAccountNameController = text("bankAccName");
    f.bankNumberController = text("bankAccNumber");
    f.bankBranchController = text("bankBranch");
    f.dLNumber20Controller = text("dl20", "dlNO20");
    f.dLNumber21Controller = text("dl21", "dlNO21");
    f.bankIFSCController = text("bankIFSC");
    f.bankNameController = text("bankName");
    f.notesController = text("notes");
    // Listeners are told once, after the fields are complete, so they do not see a half-filled
    // form.
    view.notifyListeners();
}

QCoro::Task<void> ViewSupplier::editSupplier()
{
    // A supplier form that is already open, for editing or adding, blocks a second one; both would
    // share the same fields.
    if (m_supplierPopup)
        co_return;
    // The shared fields are filled before the popup is created, so it opens with the supplier's
    // present values.
    populatePurchaseViewModelSupplierControllers(SupplierModel::session().supplierdata);
    QCoro::Task<void> form = openSupplierForm(true, m_inputSupplierID, SupplierModel::session().supplierName);
    co_await std::move(form);
}

QCoro::Task<void> ViewSupplier::addSupplier()
{
    if (m_supplierPopup)
        co_return;
    // The form fields are shared with editing, so they are cleared first; otherwise a new supplier
    // would start with the last one's data.
    RegisterSupplierPopup::clearSupplierForm();
    QCoro::Task<void> form = openSupplierForm(false, QString(), QStringLiteral("Supplier"));
    co_await std::move(form);
}

// Opens the form for both editing and adding and waits for its result. The texts are taken by
// value so that they stay valid while the coroutine is suspended.
QCoro::Task<void> ViewSupplier::openSupplierForm(bool isUpdate, QString supplierID, QString supplierName)
{
    const QPointer<ViewSupplier> self(this);
    const QPointer<RegisterSupplierPopup> popup(new RegisterSupplierPopup(this, isUpdate, supplierID, supplierName));
    // This pointer lets handleEscape close the form and makes editSupplier and addSupplier refuse
    // a second one.
    m_supplierPopup = popup.data();
    QCoro::Task<std::optional<int>> waiting = awaitDialog(popup.data());
    const std::optional<int> result = co_await std::move(waiting);
    if (popup)
        popup->deleteLater();
    // A cancelled or vanished form changes nothing. An accepted one reloads the page's supplier,
    // even when the form added another.
    if (!self || !result || *result != QDialog::Accepted)
        co_return;
    // The page keeps showing the supplier it was opened for.
    fireAndForget(self->fetchSupplierDetails(self->m_inputSupplierID), QStringLiteral("supplier details"));
}
