/*
 * Shows the session's outstanding suppliers as hand-built rows, with a name search, a total below
 * and two actions per row. State becomes widgets in buildView: it picks the full or the filtered
 * list, copies it into m_shown and builds one row per record. Typing, toggling the search and the
 * provider's change signal end in that rebuild. The row buttons carry a row number that is looked
 * up in m_shown on a click, so the copy and the row widgets have to be replaced together. Opening
 * a supplier goes through the navigator, while paying first names the supplier in the shared
 * SupplierModel.
 */
#include "supplier/views/suppliers_list_view.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/models/supplier_model.h"
#include "supplier/views/settlement_opening.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shares of the row width: supplier, outstanding, last amount, date, mode, pay.
constexpr int kStretch[] = {30, 15, 15, 15, 17, 8};

// A missing key and a JSON null both become empty text, which lets dashWhenEmpty treat them alike.
QString textOf(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : NumberText::textOf(value);
}

QString dashWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The column indexes kStretch, so it must lie in 0 to 5. The headings use the same shares, which
// keeps them above their cells.
void addCell(QHBoxLayout *row, QWidget *cell, int column)
{
    row->addWidget(cell, kStretch[column]);
}

// At most two lines of the label's width, the rest cut with an ellipsis.
QString twoLines(const QString &text, const QFontMetrics &metrics, int width)
{
    // The text is cut as if it were one line of twice the width. Two average characters are held
    // back because wrapping at a word can leave the first line partly unused: width 120 with 7
    // pixel characters gives 240 - 14 = 226 pixels of text.
    return metrics.elidedText(text, Qt::ElideRight, qMax(1, width) * 2 - metrics.averageCharWidth() * 2);
}

} // namespace

// The screen is registered by name during static initialisation. It takes no arguments, so the
// list passed in is ignored.
static const ScreenRegistration suppliersListRegistration(QStringLiteral("SuppliersListView"),
                                                          [](const QVariantList &) -> QWidget * {
                                                              return new SuppliersListView;
                                                          });

// The shared provider may be null, so its uses are guarded. buildView comes last because it writes
// to the total label, the stacks and the rows layout made here.
SuppliersListView::SuppliersListView(QWidget *parent)
    : QWidget(parent), m_provider(SharedStates::get<SupplierProvider>())
{
    setObjectName(QStringLiteral("SuppliersListView"));
    const QSizeF window = Responsive::windowSize(this);
    const TextStyle heading = Styles::getHeadingStyle(window.width(), window.height());
    const TextStyle bold = Styles::getBodyStyle(window.width(), window.height(), Qt::black, true);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("suppliersListBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Manage Suppliers"), body);
    title->setObjectName(QStringLiteral("suppliersTitle"));
    heading.applyTo(title);
    column->addWidget(title);

    auto *headingRow = new QHBoxLayout;
    // Page 0 is the plain heading and page 1 the search box; toggleSearch switches by these
    // indexes, so the order of the two addWidget calls matters.
    m_heading = new QStackedWidget(body);
    auto *plain = new QWidget(m_heading);
    auto *plainRow = new QHBoxLayout(plain);
    plainRow->setContentsMargins(0, 0, 0, 0);
    auto *supplierHeading = new QLabel(QStringLiteral("Supplier"), plain);
    bold.applyTo(supplierHeading);
    plainRow->addWidget(supplierHeading);
    m_searchButton = new QToolButton(plain);
    m_searchButton->setObjectName(QStringLiteral("supplierSearchIcon"));
    m_searchButton->setIcon(AppIcons::icon(AppIcons::Kind::Search));
    m_searchButton->setToolTip(QStringLiteral("Search"));
    m_searchButton->setAutoRaise(true);
    plainRow->addWidget(m_searchButton);
    plainRow->addStretch();
    m_heading->addWidget(plain);
    auto *searching = new QWidget(m_heading);
    auto *searchRow = new QHBoxLayout(searching);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_searchBox = new QLineEdit(searching);
    m_searchBox->setObjectName(QStringLiteral("supplierSearchBox"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search supplier"));
    // The box takes over the query kept in the session. This happens before textChanged is
    // connected, so filling it starts neither a search nor a rebuild.
    m_searchBox->setText(PurchaseViewModel::session().skuSearchQuery());
    searchRow->addWidget(m_searchBox, 1);
    m_closeSearchButton = new QToolButton(searching);
    m_closeSearchButton->setObjectName(QStringLiteral("supplierSearchClose"));
    m_closeSearchButton->setIcon(AppIcons::icon(AppIcons::Kind::Close));
    m_closeSearchButton->setToolTip(QStringLiteral("Close search"));
    m_closeSearchButton->setAutoRaise(true);
    searchRow->addWidget(m_closeSearchButton);
    m_heading->addWidget(searching);
    headingRow->addWidget(m_heading, kStretch[0]);
    const char *headings[] = {"Outstanding Amount", "Last Paid Amount", "Last Paid Date", "Last Paid Mode"};
    // Heading i stands over column i + 1, since column 0 is the supplier heading above: the shares
    // used are 15, 15, 15 and 17.
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromLatin1(headings[i]), body);
        bold.applyTo(label);
        headingRow->addWidget(label, kStretch[i + 1]);
    }
    // The pay column has no heading, but its share must still be taken up or the other headings
    // would drift from their cells.
    headingRow->addStretch(kStretch[5]);
    column->addLayout(headingRow);

    // Page 0 holds the rows and page 1 the spinner; buildView selects them by index.
    m_body = new QStackedWidget(body);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("suppliersRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsHost = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    // This stretch stays the last layout item and pushes a short list to the top. buildView
    // inserts rows by index in front of it.
    m_rowsLayout->addStretch();
    scroll->setWidget(m_rowsHost);
    m_body->addWidget(scroll);
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    m_spinner = new BusySpinner(28, QColor(AppColors::darkGreen), 3, loading);
    m_spinner->setObjectName(QStringLiteral("suppliersLoading"));
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    column->addWidget(m_body, 1);

    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *totalRow = new QHBoxLayout;
    // The supplier share of 30 is left empty and the label takes 15 + 15 + 15 + 17 + 8 = 70, so
    // the total starts under the outstanding column.
    totalRow->addStretch(kStretch[0]);
    m_totalLabel = new QLabel(body);
    m_totalLabel->setObjectName(QStringLiteral("totalOutstanding"));
    bold.applyTo(m_totalLabel);
    totalRow->addWidget(m_totalLabel, kStretch[1] + kStretch[2] + kStretch[3] + kStretch[4] + kStretch[5]);
    column->addLayout(totalRow);

    connect(m_searchButton, &QToolButton::clicked, this, &SuppliersListView::toggleSearch);
    connect(m_closeSearchButton, &QToolButton::clicked, this, &SuppliersListView::toggleSearch);
    // Both icons are reached by Tab and worked with Enter, as the rows' buttons are.
    for (QToolButton *icon : {m_searchButton, m_closeSearchButton}) {
        icon->setFocusPolicy(Qt::StrongFocus);
        icon->installEventFilter(this);
    }
    // The query is written through the reference into the session, where the next view built reads
    // it back. The filter runs on each change of the text.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        PurchaseViewModel::session().skuSearchQuery() = text;
        searchSupplierInSupplierList(text);
    });
    m_searchBox->installEventFilter(this);
    // A change of the provider's loading flag arrives here too, so the same slot shows the spinner
    // and later the rows.
    if (m_provider)
        connect(m_provider, &SupplierProvider::changed, this, &SuppliersListView::buildView);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    m_scaffold = new CommonStructureView(body, {}, {}, QStringLiteral("Purchase"), false, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    m_total = getTotatOutstandValue(PurchaseViewModel::session().topOutStandingListData());
    buildView();
}

SuppliersListView::~SuppliersListView() = default;

// Adds whole paise rather than decimal amounts, so the sum gathers no rounding error: 10050 and
// 2025 paise give 12075. An empty list gives zero.
Money SuppliersListView::getTotatOutstandValue(const QList<QJsonObject> &records)
{
    qint64 paise = 0;
    for (const QJsonObject &record : records)
        paise += Money::read(NumberText::textOf(record.value(QLatin1String("totalOutstandingValue")))).paise();
    return Money::fromPaise(paise);
}

// Both sides are lowered before comparing, so "ram" finds "Sri Ram Traders". Empty text is
// contained in every name, which toggleSearch uses to get the full list back. A record without a
// name matches empty text alone.
QList<QJsonObject> SuppliersListView::matchingSuppliers(const QList<QJsonObject> &records, const QString &text)
{
    const QString wanted = text.toLower();
    QList<QJsonObject> matching;
    for (const QJsonObject &record : records)
        if (record.value(QLatin1String("supplierName")).toString().toLower().contains(wanted))
            matching.append(record);
    return matching;
}

// Returns five texts whose positions buildRow relies on. A missing date or mode shows as a dash,
// while a missing last amount stays empty.
QStringList SuppliersListView::rowTexts(const QJsonObject &record)
{
    return {record.value(QLatin1String("supplierName")).toString(),
            Money::read(NumberText::textOf(record.value(QLatin1String("totalOutstandingValue")))).toText(2),
            textOf(record, "lastPaymentAmount"), dashWhenEmpty(textOf(record, "lastPaymentDate")),
            dashWhenEmpty(textOf(record, "lastPaymentMethod"))};
}

// Filtering starts from the full session list and not from the last result, so deleting a
// character brings rows back.
void SuppliersListView::searchSupplierInSupplierList(const QString &text)
{
    SupplierModel::session().topOutStandingWithFilterListData =
        matchingSuppliers(PurchaseViewModel::session().topOutStandingListData(), text);
    buildView();
}

void SuppliersListView::toggleSearch()
{
    // The filtered list is refilled with all suppliers before the switch, so opening the search
    // starts from the full list.
    searchSupplierInSupplierList(QString());
    m_isSearching = !m_isSearching;
    m_heading->setCurrentIndex(m_isSearching ? 1 : 0);
    // Focus goes to a control on the heading page now in front, as the control that had it may
    // just have been hidden.
    if (m_isSearching)
        m_searchBox->setFocus(Qt::OtherFocusReason);
    else
        m_searchButton->setFocus(Qt::OtherFocusReason);
    // The flag has changed since the rebuild inside the search call, and it decides which list is
    // shown, so the rows are built again.
    buildView();
}

// Replaces all row widgets from the present state. It may run from a signal of a button inside a
// row, which decides how the old rows are removed.
void SuppliersListView::buildView()
{
    const bool loading = m_provider && m_provider->isLoading();
    // The total follows the list a reload brought.
    m_total = getTotatOutstandValue(PurchaseViewModel::session().topOutStandingListData());
    m_totalLabel->setText(QStringLiteral("Total OutStanding ") + m_total.toText(2));
    m_body->setCurrentIndex(loading ? 1 : 0);

    // A copy is kept so that row numbers held by the buttons still name the same records if the
    // session list changes before the next rebuild.
    m_shown = m_isSearching ? SupplierModel::session().topOutStandingWithFilterListData
                            : PurchaseViewModel::session().topOutStandingListData();
    // This must be asked before the old rows are hidden, because hiding a focused button takes its
    // focus away.
    const bool hadFocus = m_rowsHost->isAncestorOf(QApplication::focusWidget());
    // The name button's parent is the row widget, which owns the other cells too. Deletion is
    // deferred since one of these buttons may be the sender of the running signal.
    for (QPushButton *button : std::as_const(m_nameButtons))
        button->parentWidget()->deleteLater();
    // Deferred deletion leaves the old rows alive until the event loop runs; hiding them keeps
    // them from showing beside the new ones.
    for (QPushButton *button : std::as_const(m_nameButtons))
        button->parentWidget()->hide();
    m_nameButtons.clear();
    m_payButtons.clear();
    m_hoveredIndex = -1;
    // While loading, m_shown is filled but no buttons exist. The rows appear with the next rebuild
    // after the flag falls.
    if (loading)
        return;
    // Inserting at the row's own index puts the new rows before the old ones awaiting deletion and
    // before the stretch.
    for (int row = 0; row < m_shown.size(); ++row)
        m_rowsLayout->insertWidget(row, buildRow(row, m_shown[row]));
    if (hadFocus && !m_nameButtons.isEmpty())
        m_nameButtons.first()->setFocus(Qt::OtherFocusReason);
}

// Appends its buttons to the two lists, so rows must be built in ascending order for
// nameButton(row) and payButton(row) to match.
QWidget *SuppliersListView::buildRow(int row, const QJsonObject &record)
{
    const QStringList texts = rowTexts(record);
    auto *line = new QWidget(m_rowsHost);
    line->setObjectName(QStringLiteral("supplierRow"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);

    auto *name = new QPushButton(texts[0], line);
    name->setObjectName(QStringLiteral("supplierName"));
    name->setFlat(true);
    name->setCursor(Qt::PointingHandCursor);
    name->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px; }"
                                       " QPushButton:focus { background: #E2F0D9; }"));
    // The event filter reads this number to report the hovered row.
    name->setProperty("row", row);
    name->installEventFilter(this);
    connect(name, &QPushButton::clicked, this, [this, row] { openSupplierView(row); });
    addCell(layout, name, 0);
    for (int column = 1; column <= 3; ++column) {
        auto *cell = new QLabel(texts[column], line);
        cell->setObjectName(QStringLiteral("supplierCell%1").arg(column));
        addCell(layout, cell, column);
    }
    auto *mode = new QLabel(line);
    mode->setObjectName(QStringLiteral("supplierCell4"));
    mode->setWordWrap(true);
    mode->setToolTip(texts[4]);
    // The label has no laid-out width yet, so 12% of the window width stands in: a 1500 pixel
    // window gives about 180 pixels per line. The tooltip keeps the uncut text.
    mode->setText(twoLines(texts[4], mode->fontMetrics(), int(Responsive::windowSize(this).width() * 0.12)));
    mode->setMaximumHeight(2 * mode->fontMetrics().lineSpacing() + 4);
    addCell(layout, mode, 4);
    auto *pay = new QToolButton(line);
    pay->setObjectName(QStringLiteral("supplierPay"));
    pay->setIcon(AppIcons::icon(AppIcons::Kind::Coins, QColor(AppColors::darkGreen)));
    pay->setToolTip(QStringLiteral("Settle"));
    pay->setCursor(Qt::PointingHandCursor);
    pay->setAutoRaise(true);
    pay->setFocusPolicy(Qt::StrongFocus);
    pay->installEventFilter(this);
    connect(pay, &QToolButton::clicked, this, [this, row] { paySupplier(row); });
    addCell(layout, pay, 5);
    m_nameButtons.append(name);
    m_payButtons.append(pay);
    return line;
}

// Serves the icons, the row buttons and the search box. Returning true ends the event here; the
// rest goes on to its widget.
bool SuppliersListView::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        if (event->type() == QEvent::KeyPress && clickOnPlainEnter(button, static_cast<QKeyEvent *>(event)))
            return true;
        // Tool buttons are abstract buttons but not push buttons, so the underline and the hovered
        // row concern the supplier names alone.
        if (auto *name = qobject_cast<QPushButton *>(button)) {
            if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
                const bool over = event->type() == QEvent::Enter;
                QFont font = name->font();
                font.setUnderline(over);
                name->setFont(font);
                m_hoveredIndex = over ? name->property("row").toInt() : -1;
            }
        }
    } else if (watched == m_searchBox && event->type() == QEvent::KeyPress) {
        // Escape closes the search as its close icon does.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_isSearching) {
            toggleSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SuppliersListView::openSupplierView(int row)
{
    // A row outside the list yields an empty record instead of an invalid access.
    const QJsonObject record = m_shown.value(row);
    const QString outstanding =
        Money::read(NumberText::textOf(record.value(QLatin1String("totalOutstandingValue")))).toText(2);
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("No navigator to open ViewSupplier"));
        return;
    }
    // The order has to match the ViewSupplier registration: supplier ID, then outstanding amount.
    // The third argument, an entity ID, is left out and reads as empty there.
    navigator->pushNamed(QStringLiteral("ViewSupplier"),
                         {NumberText::textOf(record.value(QLatin1String("supplierID"))), outstanding});
}

void SuppliersListView::paySupplier(int row)
{
    const QJsonObject record = m_shown.value(row);
    // The shared model must name the supplier before the signal goes out and the settlement opens,
    // as listeners may read it from there.
    SupplierModel &model = SupplierModel::session();
    model.supplierName = record.value(QLatin1String("supplierName")).toString();
    model.supplierID = NumberText::textOf(record.value(QLatin1String("supplierID")));
    Q_EMIT settlementRequested(model.supplierID, model.supplierName);
    SettlementOpening::open(this, false);
}
