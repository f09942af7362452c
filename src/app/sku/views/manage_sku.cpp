/*
 * Builds the SKU list screen: a bar of letters, a grid of cards fed by one model, an empty-list
 * notice and a popup of links for adding SKUs. Picking a letter resets the model, draws a new
 * request code and fetches page 0; further pages are fetched when the grid signals that it wants
 * one, and none is requested while the model has a page pending. A reply must carry the current
 * code before its records enter the model, whose signals then choose between grid and notice.
 * Clicks arrive as row numbers and are turned into arguments for other screens.
 */
#include "sku/views/manage_sku.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "sku/models/sku_card_model.h"
#include "sku/views/sku_card_grid.h"
#include "sku/views/sku_navigation.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shares of the window, not pixels, which is why optionsSizeIsWindowShare is set along with them.
constexpr double kOptionsWidth = 0.14;
constexpr double kOptionsHeight = 0.09;

// Percent-encoding leaves only ASCII, so reading the bytes back as Latin-1 loses nothing; "A&B"
// becomes "A%26B" and cannot split the query.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A missing key and a value of another type both give an empty string, so a number stored under
// the key is not converted to text.
QString textOf(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : QString();
}

QString letterStyle(bool selected)
{
    if (selected)
        return QStringLiteral("QPushButton { color: black; font-weight: 700; background: %1; border: none;"
                              " border-radius: 6px; padding: 4px 8px; }")
            .arg(Styles::cssColor(QColor(ManageSKU::kSelectedLetter)));
    return QStringLiteral("QPushButton { color: %1; font-weight: 400; background: transparent; border: none;"
                          " padding: 4px 8px; }")
        .arg(Styles::cssColor(QColor(ManageSKU::kLetterGrey)));
}

QPushButton *link(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                         " text-align: left; }")
                              .arg(Styles::cssColor(QColor(AppColors::darkGreen))));
    return button;
}

void pushScreen(const QString &screenClass, const QVariantList &arguments)
{
    SkuNavigation::push(screenClass, arguments);
}

} // namespace

// Constructed during static initialisation, so no other code has to call it. The factory ignores
// its arguments and returns a screen without a parent, which the receiver has to take over.
static const ScreenRegistration manageSkuRegistration(QStringLiteral("ManageSKU"),
                                                      [](const QVariantList &) { return new ManageSKU; });

// Built on the first call and shared from then on. The position is the index used for buttons and
// selection: "#" is 0, "A" is 1 and "Z" is 26.
const QStringList &ManageSKU::letters()
{
    static const QStringList all = [] {
        QStringList list{QStringLiteral("#")};
        for (char c = 'A'; c <= 'Z'; ++c)
            list.append(QString(QLatin1Char(c)));
        return list;
    }();
    return all;
}

// For "#", page 2 and code "417" the query reads letter=hash&page=2&pageSize=20&code=417.
QString ManageSKU::pageAddress(const QString &letter, int page, const QString &code)
{
    const QString sent = letter == QLatin1String("#") ? QStringLiteral("hash") : letter;
    return ApiConstants::URL() + QStringLiteral("getProductStartingWith/?letter=") + encoded(sent)
           + QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&pageSize=")
           + QString::number(kPageSize) + QStringLiteral("&code=") + encoded(code);
}

ManageSKU::ManageSKU(QWidget *parent)
    : QWidget(parent), m_random(QRandomGenerator::global()->generate()), m_model(new SkuCardModel(this))
{
    setObjectName(QStringLiteral("ManageSKU"));
    const QSizeF window = Responsive::windowSize(this);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("manageSkuBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Manage Stock Keeping Units"), body);
    title->setObjectName(QStringLiteral("manageSkuTitle"));
    Styles::getHeadingStyle(window.width(), window.height(), Qt::black, true).applyTo(title);
    column->addWidget(title);
    column->addWidget(buildLetterBar());

    m_stack = new QStackedWidget(body);
    m_grid = new SkuCardGrid(m_stack);
    m_grid->setCardModel(m_model);
    // The first widget added becomes the stack's current one, so the grid shows until a model
    // signal runs updateEmptyState.
    m_stack->addWidget(m_grid);
    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("skuListEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto *emptyTitle = new QLabel(QStringLiteral("No items found"), m_empty);
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    Styles::getHeadingStyle(window.width(), window.height(), Qt::black, true).applyTo(emptyTitle);
    auto *emptyLine = new QLabel(QStringLiteral("The list is currently empty."), m_empty);
    emptyLine->setObjectName(QStringLiteral("emptyLine"));
    emptyLine->setAlignment(Qt::AlignCenter);
    Styles::getBodyStyle(window.width(), window.height(), QColor(AppColors::grey)).applyTo(emptyLine);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyLine);
    emptyColumn->addStretch();
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    connect(m_grid, &SkuCardGrid::pageWanted, this, &ManageSKU::requestPage);
    connect(m_grid, &SkuCardGrid::refreshRequested, this, &ManageSKU::pullToRefresh);
    connect(m_grid, &SkuCardGrid::cardClicked, this, [this](int row) { openRecord(row, QStringLiteral("view")); });
    connect(m_grid, &SkuCardGrid::editClicked, this, [this](int row) { openRecord(row, QStringLiteral("edit")); });
    connect(m_grid, &SkuCardGrid::statementClicked, this,
            [this](int row) { openRecord(row, QStringLiteral("statement")); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ManageSKU::updateEmptyState);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ManageSKU::updateEmptyState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ManageSKU::updateEmptyState);

    // The flag is static and outlives any one screen, so it is cleared here in case the popup was
    // left open.
    CommonStructureView::setShowOptionWidget(false);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.optionWidget = buildOptions();
    options.optionsWidth = kOptionsWidth;
    options.optionsHeight = kOptionsHeight;
    options.optionsSizeIsWindowShare = true;
    // The callback holds a guarded pointer, so a record picked after this screen is destroyed is
    // dropped instead of reaching a dead object.
    const QPointer<ManageSKU> self(this);
    m_scaffold = new CommonStructureView(
        body,
        [self](QJsonObject record) {
            if (self)
                self->onRecordPicked(record);
        },
        [] { CommonStructureView::setShowOptionWidget(!CommonStructureView::showOptionWidget); },
        QStringLiteral("Sku"), true, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
}

QWidget *ManageSKU::buildOptions()
{
    auto *popup = new QWidget;
    popup->setObjectName(QStringLiteral("manageSkuOptions"));
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(12, 6, 12, 6);
    auto *addOne = link(QStringLiteral("Add One SKU"), QStringLiteral("addOneSku"), popup);
    auto *addMultiple = link(QStringLiteral("Add Multiple SKU's"), QStringLiteral("addMultipleSku"), popup);
    column->addWidget(addOne);
    column->addWidget(addMultiple);
    // EditSKU serves both adding and editing: here it gets an empty record and false, while
    // openRecord passes the card's record and true.
    connect(addOne, &QPushButton::clicked, this,
            [] { pushScreen(QStringLiteral("EditSKU"), {QJsonObject(), false, QStringList()}); });
    connect(addMultiple, &QPushButton::clicked, this, [] { pushScreen(QStringLiteral("SKUUpload"), {false}); });
    m_addOne = addOne;
    m_addMultiple = addMultiple;
    return popup;
}

// Runs in the constructor before the stack and grid exist, so it may touch only the selection and
// the button list. Buttons are appended in the order of letters(), which lets one index address
// both.
QWidget *ManageSKU::buildLetterBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("letterBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < letters().size(); ++i) {
        auto *button = new QPushButton(letters().at(i), bar);
        button->setObjectName(QStringLiteral("letterButton") + QString::number(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(letterStyle(i == m_selected));
        connect(button, &QPushButton::clicked, this, [this, i] { selectLetter(i); });
        row->addWidget(button);
        m_letterButtons.append(button);
    }
    row->addStretch();
    return bar;
}

// Moves the highlight and loads the letter. Clicking the letter already selected is allowed and
// loads its list afresh; the old button is therefore restyled before the new one, or that same
// button would end up unhighlighted.
void ManageSKU::selectLetter(int index)
{
    if (index < 0 || index >= letters().size())
        return;
    const int previous = m_selected;
    m_selected = index;
    if (QPushButton *old = m_letterButtons.value(previous))
        old->setStyleSheet(letterStyle(false));
    m_letterButtons.at(index)->setStyleSheet(letterStyle(true));
    onLetterClicked(letters().at(index));
}

// The upper bound is exclusive, so 99999 is the largest result; small numbers are not padded with
// zeros.
QString ManageSKU::generateUniqueCode()
{
    return QString::number(m_random.bounded(100000));
}

// Letter and code must both be in place before requestPage, because the fetch reads them as it
// starts. The reset also comes first, since requestPage returns at once while the model has a page
// pending.
void ManageSKU::onLetterClicked(const QString &letter)
{
    m_letter = letter;
    m_model->reset();
    // Replies still under way for the previous letter fail the comparison with the new code. If
    // "B" was asked for under 417 and "C" gets 9032, a late reply carrying 417 adds nothing.
    m_code = generateUniqueCode();
    // Page 0 goes out now; the grid does not ask for it a second time.
    requestPage(0);
}

// Both the grid's signal and a letter click come through here. The page is marked before the fetch
// starts, so another signal arriving during the wait finds it pending and sends no duplicate.
void ManageSKU::requestPage(int page)
{
    if (m_model->pendingPage())
        return;
    m_model->markRequested(page);
    fireAndForget(fetchSKUByFirstLetter(page, this), QStringLiteral("sku listing"));
}

// The reset signal makes the grid schedule its check, which finds no cards, tests the spinner cell
// instead and emits pageWanted; that leads back to requestPage.
void ManageSKU::pullToRefresh()
{
    // Page 0 again under the same code; the grid asks for it.
    m_model->reset();
}

QCoro::Task<void> ManageSKU::fetchSKUByFirstLetter(int page, QWidget *context)
{
    // The screen can be destroyed while the coroutine waits for the reply. These guarded pointers
    // live in the coroutine's own frame, so after the wait they must be tested before any member
    // is used.
    const QPointer<ManageSKU> self(this);
    const QPointer<SkuCardModel> model(m_model);
    // The address is fixed before the wait, so a later change of letter or code does not alter
    // this request.
    const QString address = pageAddress(m_letter, page, m_code);
    std::optional<HttpResponse> response;
    try {
        response = co_await CustomHttpClient::get(address, context);
    } catch (const HttpTransportError &error) {
        // A transport error leaves the response empty, and the test further down then ends the
        // fetch without adding a page.
        Logger::writeLog(QStringLiteral("Error in sku listing: ") + QString::fromUtf8(error.what()));
    }
    if (!self || !model)
        co_return;
    if (!response || response->statusCode != 200)
        co_return;
    const std::optional<QJsonDocument> document = response->json();
    if (!document || !document->isObject()) {
        Logger::writeLog(QStringLiteral("Error in sku listing: the reply is not a JSON object"));
        co_return;
    }
    const QJsonObject reply = document->object();
    const QJsonValue code = reply.value(QStringLiteral("code"));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // The code has to be a JSON string; one sent as a number is rejected here, before the
    // comparison with m_code.
    if (!code.isString() || !data.isArray()) {
        Logger::writeLog(QStringLiteral("Error in sku listing: the reply has no code or data"));
        co_return;
    }
    QList<QJsonObject> records;
    // Entries that are not objects are skipped, so 20 entries with one null among them give 19
    // records. An empty array still reaches addPage, with no records.
    for (const QJsonValue &entry : data.toArray())
        if (entry.isObject())
            records.append(entry.toObject());
    Logger::writeLog(QStringLiteral("sku listing ")
                     + QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact)));
    // A reply for a letter or code since replaced is dropped without a word.
    if (code.toString() != self->m_code)
        co_return;
    model->addPage(page, records);
}

// Connected to insertion, removal and reset alike, so the visible page of the stack follows the
// model without the fetch having to touch it.
void ManageSKU::updateEmptyState()
{
    m_stack->setCurrentWidget(m_model->isEmptyList() ? m_empty : static_cast<QWidget *>(m_grid));
}

// The bound is the record count and not the row count, because the model can have a spinner row
// that has no record behind it. Any value of how other than "view" or "edit" opens the statement,
// which gets just two texts from the record, empty where the field is missing.
void ManageSKU::openRecord(int row, const QString &how)
{
    if (row < 0 || row >= m_model->recordCount())
        return;
    const QJsonObject record = m_model->record(row);
    if (how == QLatin1String("view"))
        pushScreen(QStringLiteral("ViewSKU"), {record});
    else if (how == QLatin1String("edit"))
        pushScreen(QStringLiteral("EditSKU"), {record, true, QStringList()});
    else
        pushScreen(QStringLiteral("SKUStatementScreen"),
                   {textOf(record, QStringLiteral("skuID")), textOf(record, QStringLiteral("medicine_name"))});
}

void ManageSKU::onRecordPicked(const QJsonObject &record)
{
    pushScreen(QStringLiteral("ViewSKU"), {record});
}

void ManageSKU::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // A widget gets a show event each time it reappears; the sidebar preference is applied only
    // for the first, so a later return leaves the user's own choice alone.
    m_shownOnce = true;
    const QPointer<ManageSKU> self(this);
    // Deferred until control is back in the event loop, after the show has been handled. By then
    // the screen may be gone or not mounted, hence the tests before the shared state is changed.
    QTimer::singleShot(0, this, [self] {
        if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data())))
            return;
        if (SharedStates::store())
            SharedStates::get<CollapseProvider>()->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    });
}
