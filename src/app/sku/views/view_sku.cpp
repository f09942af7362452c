/*
 * Shows one SKU with its stock, store details and pictures. The constructor builds the widgets and
 * fills them from the map it is given; the first showEvent then starts fetchSkuDetails, which
 * loads the rest in sequence. Results are kept in m_map, m_texts, the two stock totals and
 * m_images, and buildView copies that state into the widgets again after a change. The coroutines
 * hold a QPointer to the screen and test it after an await before they touch a member, since the
 * user may have left meanwhile. Editing, stock and statement are separate screens opened through
 * SkuNavigation.
 */
#include "sku/views/view_sku.h"

#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/value_parsing.h"
#include "inventory/services/inventory_services.h"
#include "sku/services/sku_services.h"
#include "sku/views/sku_duplicate_popup.h"
#include "sku/views/sku_navigation.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/fitted_label.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shares of the window's width or height, turned into pixels once while the widgets are built. In
// a window of 1600 by 900 a picture is 288 by 171.
constexpr double kImageWidth = 0.18;
constexpr double kImageHeight = 0.19;
constexpr double kStockHeight = 0.07;
constexpr double kHeaderWidth = 0.68;
constexpr double kNoteHeight = 0.06;
const QString kBucket = QStringLiteral("product_sku_images");

// Accepts the record either as a QJsonObject or as a variant map. With no arguments, args.value(0)
// is an invalid variant and the result is an empty object.
QJsonObject mapArgument(const QVariantList &args)
{
    const QVariant value = args.value(0);
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return value.toJsonObject();
    return QJsonObject::fromVariantMap(value.toMap());
}

QToolButton *iconButton(AppIcons::Kind kind, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(kind, colour));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Gives a text for a reply value that may come as a string or as a number. Fifteen significant
// digits keep a whole number free of decimals: 12.0 becomes "12". A missing key, null, a bool, an
// array or an object gives an empty text.
QString replyText(const QJsonObject &reply, const char *key)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

} // namespace

// A static object, so the screen is registered under its name during static initialisation, before
// main runs. The factory passes on the first argument alone.
static const ScreenRegistration viewSkuRegistration(QStringLiteral("ViewSKU"), [](const QVariantList &args) {
    return new ViewSKU(mapArgument(args));
});

// The environment variable is in seconds and may have a fraction: "2.5" gives 2500 ms. Unset, not
// a number, zero or negative falls back to the default. It is read again on each call, so a change
// applies from the next request.
std::chrono::milliseconds ViewSKU::loadTimeout()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("BRIVANA_SKU_VIEW_TIMEOUT").toDouble(&ok);
    if (ok && seconds > 0)
        return std::chrono::milliseconds(qint64(seconds * 1000));
    return kDefaultLoadTimeout;
}

ViewSKU::ViewSKU(QJsonObject skuMap, QWidget *parent) : QWidget(parent), m_map(std::move(skuMap))
{
    setObjectName(QStringLiteral("ViewSKU"));
    // The screen must be able to take the focus itself, or Escape would not reach keyPressEvent
    // when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    m_texts = SkuViewTexts::fromMap(m_map);

    CommonStructureView::Options options;
    options.icon = AppIcons::icon(AppIcons::Kind::Edit, Qt::white);
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    const QPointer<ViewSKU> self(this);
    // buildBody() runs as an argument, before the scaffold exists, so it must not use m_scaffold.
    // The two callbacks test a QPointer because the scaffold holds them and may call them late.
    m_scaffold = new CommonStructureView(
        buildBody(),
        [self](QJsonObject record) {
            if (self)
                self->onRecordPicked(record);
        },
        [self] {
            if (self)
                self->openEdit();
        },
        QStringLiteral("Sku"), true, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    // Has to follow buildBody, which creates the labels and buttons that buildView writes to
    // without a null test.
    buildView();
}

// A popup still open must not outlive the screen it acts on. deleteLater leaves its destruction to
// the event loop, so a handler of the popup that is still running can finish first.
ViewSKU::~ViewSKU()
{
    if (m_popup)
        m_popup->deleteLater();
}

// Puts a caption and an empty value label in one grid cell. The widgets start without a parent; Qt
// gives them one when the layout is installed on a widget.
QLabel *ViewSKU::addPair(QGridLayout *grid, int row, int column, const QString &label)
{
    const QSizeF window = Responsive::windowSize(this);
    Q_UNUSED(window)
    auto *caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(Styles::cssColor(QColor(AppColors::grey))));
    auto *value = new QLabel;
    value->setObjectName(QStringLiteral("skuValue_") + label);
    value->setStyleSheet(QStringLiteral("font-size: 16px;"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *cell = new QWidget;
    auto *pair = new QVBoxLayout(cell);
    pair->setContentsMargins(0, 0, 12, 0);
    pair->setSpacing(2);
    pair->addWidget(caption);
    pair->addWidget(value);
    grid->addWidget(cell, row, column);
    // The caption doubles as the key for buildView and shownValue. Captions must therefore be
    // unique on the screen: a second pair with the same one would take over the entry, and the
    // first label would no longer be filled.
    m_values.insert(label, value);
    return value;
}

// The carousel is a window of one picture's size onto m_strip, a wider child that holds the
// pictures side by side. Moving the strip changes the picture, and the carousel clips what lies
// outside it. The strip stays empty until rebuildCarousel runs.
QWidget *ViewSKU::buildImageBlock()
{
    const QSizeF window = Responsive::windowSize(this);
    const QSize pictureSize(int(window.width() * kImageWidth), int(window.height() * kImageHeight));
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_carousel = new QWidget(block);
    m_carousel->setObjectName(QStringLiteral("skuCarousel"));
    m_carousel->setFixedSize(pictureSize);
    m_strip = new QWidget(m_carousel);
    // The arrows belong to the carousel and not to the strip, so they stay in place while the
    // pictures slide.
    m_previous = iconButton(AppIcons::Kind::ChevronLeft, Qt::white, QStringLiteral("previousPicture"), m_carousel);
    m_next = iconButton(AppIcons::Kind::ChevronRight, Qt::white, QStringLiteral("nextPicture"), m_carousel);
    m_previous->move(2, (pictureSize.height() - 26) / 2);
    m_next->move(pictureSize.width() - 30, (pictureSize.height() - 26) / 2);
    m_slide = new QPropertyAnimation(m_strip, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::Linear);
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    column->addWidget(m_carousel);

    auto *stock = new QWidget(block);
    stock->setObjectName(QStringLiteral("skuStockBox"));
    stock->setAttribute(Qt::WA_StyledBackground, true);
    stock->setStyleSheet(QStringLiteral("#skuStockBox { background: %1; border-radius: 6px; }")
                             .arg(Styles::cssColor(QColor(kStockGreen))));
    // At least 40 pixels high, so that both lines have room: a window 900 high gives 63, one 500
    // high would give 35 and gets 40.
    stock->setFixedSize(pictureSize.width(), qMax(40, int(window.height() * kStockHeight)));
    auto *stockColumn = new QVBoxLayout(stock);
    stockColumn->setContentsMargins(8, 2, 8, 2);
    stockColumn->setSpacing(0);
    // The box is a fixed share of the window: on a small window the label shrinks, never cuts.
    auto *stockLabel = new FittedLabel(QStringLiteral("Total Inventory in hand"), stock);
    stockLabel->setObjectName(QStringLiteral("skuStockLabel"));
    stockLabel->setAlignment(Qt::AlignCenter);
    stockLabel->setStyleSheet(QStringLiteral("color: white;"));
    stockColumn->addWidget(stockLabel);
    // A flat button instead of a label, so that the stock can be reached by Tab and opened from
    // the keyboard as well as by a click.
    m_stockValue = new QPushButton(stock);
    m_stockValue->setObjectName(QStringLiteral("skuStockValue"));
    m_stockValue->setFlat(true);
    m_stockValue->setCursor(Qt::PointingHandCursor);
    m_stockValue->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: 700; font-size: 20px;"
                                               " border: none; background: transparent; }"
                                               "QPushButton:focus { border: 2px solid #00F0FF; border-radius: 4px; }"));
    // A slot cannot await, so the task is handed to fireAndForget together with a text that says
    // what it was for.
    connect(m_stockValue, &QPushButton::clicked, this,
            [this] { fireAndForget(openInventory(), QStringLiteral("the stock of the viewed SKU")); });
    stockColumn->addWidget(m_stockValue, 0, Qt::AlignHCenter);
    column->addWidget(stock);
    return block;
}

// Lays out the page with empty values; no data is read here, and buildView fills it in later.
// Sizes that depend on the window are fixed at this point.
QWidget *ViewSKU::buildBody()
{
    const QSizeF window = Responsive::windowSize(this);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("viewSkuScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Manage Stock Keeping Units"), content);
    title->setObjectName(QStringLiteral("viewSkuTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 25px;"));
    column->addWidget(title);

    auto *header = new QWidget(content);
    header->setObjectName(QStringLiteral("viewSkuHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("#viewSkuHeader { background: %1; border-radius: 6px; }")
                              .arg(Styles::cssColor(QColor(kHeaderGreen))));
    header->setMaximumWidth(int(window.width() * kHeaderWidth));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("viewSkuName"));
    m_name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 17px;"));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headerRow->addWidget(m_name, 1);
    m_statement = iconButton(AppIcons::Kind::Document, Qt::black, QStringLiteral("viewSkuStatement"), header);
    connect(m_statement, &QToolButton::clicked, this, &ViewSKU::openStatement);
    headerRow->addWidget(m_statement);
    m_delete = iconButton(AppIcons::Kind::Delete, QColor(AppColors::grey), QStringLiteral("viewSkuDelete"), header);
    connect(m_delete, &QToolButton::clicked, this,
            [this] { fireAndForget(checkDelete(), QStringLiteral("the delete check of a SKU")); });
    headerRow->addWidget(m_delete);
    // Takes the place of the delete button while checkDelete waits; buildView shows one or the
    // other.
    m_deleteSpinner = new BusySpinner(16, Qt::white, 2, header);
    m_deleteSpinner->setObjectName(QStringLiteral("viewSkuDeleteSpinner"));
    m_deleteSpinner->hide();
    headerRow->addWidget(m_deleteSpinner);
    column->addWidget(header);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->addWidget(buildImageBlock());
    auto *leftGrid = new QGridLayout;
    addPair(leftGrid, 0, 0, QStringLiteral("Tablets in a Strip"));
    addPair(leftGrid, 1, 0, QStringLiteral("Salt"));
    left->addLayout(leftGrid);
    left->addStretch();
    middle->addLayout(left);

    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    addPair(fields, 0, 0, QStringLiteral("Product Name"));
    addPair(fields, 1, 0, QStringLiteral("Strength"));
    addPair(fields, 0, 1, QStringLiteral("Variant"));
    addPair(fields, 1, 1, QStringLiteral("Pack"));
    addPair(fields, 2, 0, QStringLiteral("Company Name"));
    addPair(fields, 2, 1, QStringLiteral("Brand"));
    addPair(fields, 2, 2, QStringLiteral("Manufactured By"));
    addPair(fields, 3, 0, QStringLiteral("Packaging Type"));
    addPair(fields, 3, 1, QStringLiteral("Form"));
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    auto *divider = new QFrame;
    divider->setFixedHeight(2);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(QColor(AppColors::darkGreen))));
    right->addWidget(divider);
    auto *columns = new QGridLayout;
    addPair(columns, 0, 0, QStringLiteral("Category"));
    addPair(columns, 1, 0, QStringLiteral("Trade Status"));
    addPair(columns, 2, 0, QStringLiteral("IGST %"));
    addPair(columns, 3, 0, QStringLiteral("Storage"));
    addPair(columns, 0, 1, QStringLiteral("Subcategory"));
    addPair(columns, 1, 1, QStringLiteral("Selling Online"));
    addPair(columns, 2, 1, QStringLiteral("SGST %"));
    m_type = addPair(columns, 0, 2, QStringLiteral("Type"));
    addPair(columns, 1, 2, QStringLiteral("HSN"));
    addPair(columns, 2, 2, QStringLiteral("CGST %"));
    right->addLayout(columns);
    middle->addLayout(right, 1);
    column->addLayout(middle);

    auto *notes = new QGridLayout;
    QLabel *description = addPair(notes, 0, 0, QStringLiteral("Description"));
    QLabel *note = addPair(notes, 1, 0, QStringLiteral("Notes"));
    // The two long texts get a fixed box, half the window wide, so that their length does not move
    // the store details below. The height is never under 24: a window 300 high would give 18.
    for (QLabel *text : {description, note}) {
        text->setWordWrap(true);
        text->setFixedSize(int(window.width() / 2), qMax(24, int(window.height() * kNoteHeight)));
    }
    column->addLayout(notes);

    auto *storeTitle = new QLabel(QStringLiteral("Store Specific Details"), content);
    storeTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(Styles::cssColor(QColor(AppColors::darkGreen))));
    column->addWidget(storeTitle);
    auto *store = new QGridLayout;
    addPair(store, 0, 0, QStringLiteral("Rack Number"));
    addPair(store, 0, 1, QStringLiteral("Box Number"));
    // A widget of its own around the check box lets buildView hide the whole cell at once.
    m_sellLooseRow = new QWidget(content);
    auto *looseRow = new QHBoxLayout(m_sellLooseRow);
    looseRow->setContentsMargins(0, 0, 0, 0);
    // A click has already toggled the box when clicked is sent, so the handler sets it back to the
    // stored value. setChecked does not send clicked, so this does not call itself again.
    m_sellLoose = new QCheckBox(QStringLiteral("SellLoose"), m_sellLooseRow);
    m_sellLoose->setObjectName(QStringLiteral("viewSkuSellLoose"));
    // Shows the store's value; the form is where it changes.
    connect(m_sellLoose, &QCheckBox::clicked, this, [this] { m_sellLoose->setChecked(m_texts.sellLoose); });
    looseRow->addWidget(m_sellLoose);
    store->addWidget(m_sellLooseRow, 0, 2);
    column->addLayout(store);
    column->addStretch();
    return scroll;
}

// Copies the whole state into the widgets and loads nothing, so it can be called after any change.
// It runs in the constructor, when stock, details or pictures arrive, and at both ends of a delete
// check.
void ViewSKU::buildView()
{
    m_name->setText(m_texts.skuName);
    // A caption without a label is passed over silently, so one renamed in buildBody must be
    // renamed here too, or its value stays empty.
    const auto set = [this](const char *label, const QString &text) {
        if (QLabel *value = m_values.value(QLatin1String(label)))
            value->setText(text);
    };
    set("Tablets in a Strip", m_texts.tabletsInAStrip);
    set("Salt", m_texts.salt);
    set("Product Name", m_texts.productName);
    set("Strength", m_texts.strength);
    set("Variant", m_texts.variant);
    set("Pack", m_texts.pack);
    set("Company Name", m_texts.marketer);
    set("Brand", m_texts.brand);
    set("Manufactured By", m_texts.manufacturer);
    set("Packaging Type", m_texts.packagingType);
    set("Form", m_texts.form);
    set("Category", m_texts.category);
    set("Trade Status", m_texts.tradeStatus);
    // The catalogue's choice list writes rates as "5%"; older records as "5".
    set("IGST %", m_texts.gst.endsWith(QLatin1Char('%')) ? m_texts.gst : m_texts.gst + QStringLiteral("%"));
    set("Storage", m_texts.storage);
    set("Subcategory", m_texts.subCategory);
    set("Selling Online", m_texts.sellingType);
    set("SGST %", m_texts.sgst);
    set("Type", m_texts.type.join(QStringLiteral(", ")));
    set("HSN", m_texts.hsn);
    set("CGST %", m_texts.cgst);
    set("Description", m_texts.description);
    set("Notes", m_texts.notes);
    set("Rack Number", m_texts.rackNo);
    set("Box Number", m_texts.boxNo);
    m_sellLoose->setChecked(m_texts.sellLoose);
    // Depends on the packaging type and the pack, so it is worked out again whenever the texts are
    // read anew.
    m_sellLooseRow->setVisible(!restrictSellLoose(m_texts.packagingType, m_texts.pack));
    m_stockValue->setText(stockText());
    m_delete->setVisible(!m_checkingDelete);
    m_deleteSpinner->setVisible(m_checkingDelete);
    rebuildCarousel();
}

// Joins the two totals with a bar: a quantity of "12" and "120" tablets read "12|120".
QString ViewSKU::stockText() const
{
    return m_totalQuantity + QStringLiteral("|") + m_totalTablets;
}

// An unknown caption and an empty value both give an empty text, so the caller cannot tell them
// apart.
QString ViewSKU::shownValue(const QString &label) const
{
    const QLabel *value = m_values.value(label);
    return value ? value->text() : QString();
}

// Makes the picture boxes again when their number differs from m_images. Comparing the count is
// enough because the list is only appended to here; code that swapped a link for another would
// need a different test. With the count unchanged, buildView can run during a slide without
// disturbing it.
void ViewSKU::rebuildCarousel()
{
    const int shown = m_strip->findChildren<SkuPictureBox *>(Qt::FindDirectChildrenOnly).size();
    if (shown != m_images.size()) {
        qDeleteAll(m_strip->findChildren<SkuPictureBox *>(Qt::FindDirectChildrenOnly));
        const QSize size = m_carousel->size();
        // Picture i sits at i times the width: three pictures 288 wide stand at 0, 288 and 576 in
        // a strip of 864.
        for (int i = 0; i < m_images.size(); ++i) {
            auto *picture = new SkuPictureBox(m_images.at(i), size, m_strip);
            picture->move(i * size.width(), 0);
            // Children added to a parent that is already visible stay hidden until they are shown.
            picture->show();
        }
        m_strip->resize(size.width() * qMax<qsizetype>(1, m_images.size()), size.height());
        // Keeps the picture being viewed if it still exists. The inner qMax gives an upper bound
        // of 0 for an empty list, where size - 1 would be -1.
        m_pictureIndex = qBound(0, m_pictureIndex, qMax(0, int(m_images.size()) - 1));
        m_strip->move(-m_pictureIndex * size.width(), 0);
    }
    const bool arrows = !m_images.isEmpty();
    m_previous->setVisible(arrows);
    m_next->setVisible(arrows);
    // The strip and the arrows are siblings, so the arrows are raised to keep the pictures from
    // covering them.
    m_previous->raise();
    m_next->raise();
}

// Goes round at both ends. The count is added before the second remainder because % keeps the sign
// in C++: from picture 0 of 3, a step of -1 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last
// one.
void ViewSKU::step(int direction)
{
    if (m_images.isEmpty())
        return;
    const int count = int(m_images.size());
    m_pictureIndex = ((m_pictureIndex + direction) % count + count) % count;
    // start() has no effect on a running animation. Stopping first lets quick clicks start a new
    // slide from wherever the strip is at that moment.
    m_slide->stop();
    m_slide->setStartValue(m_strip->pos());
    m_slide->setEndValue(QPoint(-m_pictureIndex * m_carousel->width(), 0));
    m_slide->start();
}

// Gives SGST and CGST the same half of the full rate, which the screen shows as IGST. It reads
// m_texts.gst, so it has to run after m_texts has been filled.
void ViewSKU::populateOtherGst()
{
    m_texts.sgst = SkuViewTexts::gstHalf(m_texts.gst);
    m_texts.cgst = m_texts.sgst;
    Logger::writeLog(QStringLiteral("GST is ") + m_texts.gst + QStringLiteral(", SGST ") + m_texts.sgst
                     + QStringLiteral(", CGST ") + m_texts.cgst);
}

// A failure is logged and not passed on: the totals stay as they were, and fetchSkuDetails
// continues with the store details. The catch block touches no member, so it needs no test of the
// pointer.
QCoro::Task<void> ViewSKU::fetchTotalInventory()
{
    const QPointer<ViewSKU> self(this);
    const QString skuID = SkuViewTexts::text(m_map, QStringLiteral("skuID"));
    try {
        const InventoryItem item = co_await InventoryServices::getInventoryByskuID(skuID, this, loadTimeout());
        if (!self)
            co_return;
        self->m_totalQuantity = item.totalQuantity;
        self->m_totalTablets = item.totalTablets;
        self->buildView();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Failed to fetch balance data. Error: ") + QString::fromUtf8(error.what()));
    }
}

// Loads in sequence: stock, store details, pictures. The texts are shown before the pictures are
// asked for, so a slow image request does not hold them back.
QCoro::Task<void> ViewSKU::fetchSkuDetails()
{
    const QPointer<ViewSKU> self(this);
    // The presence of the key decides, not its value: a record that has it skips the stock request
    // and keeps the totals it started with.
    if (!m_map.contains(QStringLiteral("inMongo"))) {
        co_await fetchTotalInventory();
        if (!self)
            co_return;
        Logger::writeLog(QStringLiteral("total inventory is ") + self->m_totalQuantity);
    }
    const QString skuID = SkuViewTexts::text(self->m_map, QStringLiteral("skuID"));
    const std::optional<QJsonObject> store = co_await getStoreSpecificDetailsService(skuID, self, loadTimeout());
    if (!self)
        co_return;
    // Without a reply the map keeps what the screen was opened with. The values go into m_map, not
    // straight into m_texts, because openEdit hands the map to the edit screen, which thus gets
    // the store's details as well.
    if (store) {
        self->m_map.insert(QStringLiteral("rackNo"), replyText(*store, "rackNo"));
        self->m_map.insert(QStringLiteral("boxNo"), replyText(*store, "boxNo"));
        const QJsonValue loose = store->value(QStringLiteral("sellLoose"));
        // A missing or null value counts as false and never reaches parseBool.
        self->m_map.insert(QStringLiteral("sellLoose"), loose.isUndefined() || loose.isNull() ? false : parseBool(loose));
    }
    // fromMap replaces the whole of m_texts, so the order is fixed: read the texts, then derive
    // the two halves of the GST, then show them. The other way round the derived rates would be
    // overwritten.
    self->m_texts = SkuViewTexts::fromMap(self->m_map);
    self->populateOtherGst();
    self->buildView();
    co_await self->loadImage();
    if (!self)
        co_return;
    Logger::writeLog(QStringLiteral("Storage is ") + self->m_texts.storage);
    Logger::writeLog(QStringLiteral("pacakage is ") + self->m_texts.packagingType);
    // Set after the picture request has ended too, with or without pictures, since loadImage
    // returns normally when there is no usable reply.
    self->m_loadsFinished = true;
}

// Adds to m_images without clearing it, so a second call would show the pictures twice. It is
// called from fetchSkuDetails, which showEvent starts once.
QCoro::Task<void> ViewSKU::loadImage()
{
    const QPointer<ViewSKU> self(this);
    const QString skuID = SkuViewTexts::text(m_map, QStringLiteral("skuID"));
    const std::optional<QJsonValue> reply =
        co_await GoogleCloudServices::fetchFromGoogleCloud(skuID, kBucket, this, true, QString(), loadTimeout());
    if (!self || !reply || !reply->isObject())
        co_return;
    const QJsonValue links = reply->toObject().value(QStringLiteral("mediaLink"));
    if (links.isUndefined() || links.isNull())
        co_return;
    // One link may come bare instead of in a list; wrapping it in an array lets the loop below
    // handle both forms.
    const QJsonArray list = links.isArray() ? links.toArray() : QJsonArray{links};
    for (const QJsonValue &entry : list)
        self->m_images.append(entry.isString() ? entry.toString() : entry.toVariant().toString());
    self->buildView();
}

// Called by the inventory screen's callback, so that a change made there shows here without
// another request.
void ViewSKU::setStock(const InventoryItem &item)
{
    m_totalQuantity = item.totalQuantity;
    m_totalTablets = item.totalTablets;
    buildView();
}

// Asks for the stock again instead of using the totals on screen, because the edit screen needs
// the full InventoryItem and this class keeps just two of its texts. If the request fails, the
// error is logged and no screen is opened.
QCoro::Task<void> ViewSKU::openInventory()
{
    const QPointer<ViewSKU> self(this);
    // The id and the name are copied before the await, so nothing has to be read from the screen
    // while the request is pending.
    const QString skuID = SkuViewTexts::text(m_map, QStringLiteral("skuID"));
    const QString name = SkuViewTexts::text(m_map, QStringLiteral("medicine_name"));
    InventoryItem item;
    try {
        item = co_await InventoryServices::getInventoryByskuID(skuID, this);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Failed to fetch balance data. Error: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self)
        co_return;
    // The callback is held by another screen and may be called after this one is gone, hence the
    // QPointer. The two numbers that come with the item are not needed here.
    const InventoryChangeCallback changed = [self](const InventoryItem &updated, int, int) {
        if (self)
            self->setStock(updated);
    };
    SkuNavigation::push(QStringLiteral("EditInventoryScreen"),
                        {QVariant::fromValue(item), name, skuID, QVariant::fromValue(changed), false});
}

// Passes the map as it stands, with the store details merged in once they have arrived, and the
// picture links loaded so far.
void ViewSKU::openEdit()
{
    SkuNavigation::push(QStringLiteral("EditSKU"), {m_map, true, m_images, false, QString()});
}

void ViewSKU::openStatement()
{
    SkuNavigation::push(QStringLiteral("SKUStatementScreen"), {SkuViewTexts::text(m_map, QStringLiteral("skuID")),
                                                               SkuViewTexts::text(m_map, QStringLiteral("medicine_name"))});
}

// Opens a new ViewSKU for the record instead of refilling this one. The load in showEvent runs
// once per screen, so new data needs a new screen.
void ViewSKU::onRecordPicked(const QJsonObject &record)
{
    SkuNavigation::replace(QStringLiteral("ViewSKU"), {record});
}

// Asks whether the SKU can be deleted and deletes nothing itself: the service is called with true
// here and with false in the popup's deleteSku action.
QCoro::Task<void> ViewSKU::checkDelete()
{
    const QPointer<ViewSKU> self(this);
    const QString skuID = SkuViewTexts::text(m_map, QStringLiteral("skuID"));
    // Set before buildView, which then hides the delete button, so a second check cannot be
    // started from it while this one waits.
    m_checkingDelete = true;
    buildView();
    const std::optional<QJsonObject> reply = co_await deleteSkuService(skuID, this, true);
    if (!self)
        co_return;
    // Reset before the reply is looked at, so the button also returns when no reply came. In that
    // case no popup follows.
    self->m_checkingDelete = false;
    self->buildView();
    // A reply without canDelete, or with one that is not a bool, counts as false.
    if (reply)
        fireAndForget(self->offerPopup(reply->value(QStringLiteral("canDelete")).toBool()),
                      QStringLiteral("the popup to mark a SKU duplicate"));
}

// Runs the popup and waits for its result. The services are passed in as functions, and the popup
// learns through canDelete whether deleting is possible.
QCoro::Task<void> ViewSKU::offerPopup(bool canDelete)
{
    const QPointer<ViewSKU> self(this);
    SkuDuplicateActions actions;
    actions.search = [](QString text, qint64 requestID, QWidget *context) {
        return InventoryServices::searchProductForInventory(std::move(text), requestID, context);
    };
    // The lambda is a coroutine and captures nothing: captures live in the closure, which may be
    // gone when the coroutine resumes, whereas parameters taken by value are kept in its frame.
    // The result is true as soon as there is a reply, whatever it contains.
    actions.markDuplicate = [](QString skuID, QString aliasSkuID, QString skuName,
                               QWidget *context) -> QCoro::Task<bool> {
        const auto reply = co_await markSkuDuplicateService(std::move(skuID), std::move(aliasSkuID),
                                                            std::move(skuName), context);
        co_return reply.has_value();
    };
    actions.deleteSku = [](QString skuID, QWidget *context) -> QCoro::Task<bool> {
        const auto reply = co_await deleteSkuService(std::move(skuID), context, false);
        co_return reply.has_value();
    };
    auto *popup = new SkuDuplicatePopup(this, SkuViewTexts::text(m_map, QStringLiteral("skuID")), canDelete,
                                        std::move(actions));
    m_popup = popup;
    const QPointer<SkuDuplicatePopup> guard(popup);
    const std::optional<int> result = co_await awaitDialog(popup);
    // Comes before the test of the screen, so the popup is cleaned up even when the screen went
    // away first. The guard covers a popup that was already destroyed while it was open.
    if (guard)
        guard->deleteLater();
    if (!self)
        co_return;
    // After a mark or a delete the viewed SKU is gone from the catalogue's view.
    if (result && *result == SkuDuplicatePopup::Done)
        SkuNavigation::close(self);
    else
        self->setFocus();
}

// Qt sends a show event each time the screen becomes visible again, for instance on returning from
// another one. m_shownOnce limits the load and the focus change to the first.
void ViewSKU::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fireAndForget(fetchSkuDetails(), QStringLiteral("the viewed SKU"));
    const QPointer<ViewSKU> self(this);
    // The zero timer lets the show finish before the focus is set. The screen may be closed or no
    // longer mounted by then, and in that case it must not take the focus from another one.
    QTimer::singleShot(0, this, [self] {
        if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data())))
            return;
        self->setFocus();
        if (SharedStates::store())
            SharedStates::get<CollapseProvider>()->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    });
}

// Escape arrives here when the screen has the focus or the focused child passed the key on. After
// close nothing more is done with this object, as closing may lead to its destruction.
void ViewSKU::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        SkuNavigation::close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
