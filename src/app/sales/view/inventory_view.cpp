/*
 * Builds a fixed-width stock panel for one SKU in a single pass of the constructor: close icon,
 * picture, header texts, a batch table and, for a long list, a link that scrolls the table. Sizes
 * are worked out once from the window's width and height, so a resized window needs a new panel.
 * User actions leave through two optional callbacks, one for closing and one in the header model
 * for loose selling. Clicks on the link come in through the event filter instead, which animates
 * the table's scroll bar.
 */
#include "sales/view/inventory_view.h"

#include "widgets/app_icons.h"
#include "widgets/buttons/close_icon_button.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fractions of the window's size. At a width of 1000 the panel gets about 300 pixels, of which the
// picture takes 60 and the table columns 190, so about 50 remain for margins, spacing and the
// scroll bar. Widening one part means checking the others.
constexpr double kPanelWidth = 0.3;
constexpr double kPictureWidth = 0.06;
constexpr double kPictureHeight = 0.18;
constexpr double kNameWidth = 0.15;
constexpr double kTableMaxHeight = 0.112;
constexpr int kTableMinHeight = 40;
// Keyboard focus on a clickable icon.
const QString kFocusRing = QStringLiteral("QToolButton:focus { border: 2px solid #00F0FF; border-radius: 4px; }");
// Column widths of the batch table, as fractions of the window width.
constexpr double kColumnWidths[] = {0.07, 0.025, 0.035, 0.035, 0.025};

QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    style.applyTo(label);
    return label;
}

// The ease-in-out curve of the scroll: slow start, slow end.
QEasingCurve easeInOut()
{
    // The spline starts implicitly at (0, 0) and must end at (1, 1) to be a valid easing curve, so
    // this single segment has to span the whole animation.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

// The arguments are moved into the members, so the body must read m_header and m_batches, never
// the emptied parameters.
InventoryView::InventoryView(double height, double width, SideViewPoductModel header,
                             QList<SideViewInventoryModel> batches, std::function<void()> onClose,
                             std::optional<QString> excludedBatch, QWidget *parent)
    : QFrame(parent)
    , m_header(std::move(header))
    , m_batches(std::move(batches))
    , m_onClose(std::move(onClose))
    , m_excluded(std::move(excludedBatch))
{
    setObjectName(QStringLiteral("inventoryView"));
    setFixedWidth(int(width * kPanelWidth));
    const QColor grey(AppColors::grey);
    const TextStyle body = Styles::getBodyStyle(width, height, grey);
    const TextStyle bold = Styles::getBodyStyle(width, height, Qt::black, true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->addStretch();
    // The icon grows with width plus height: a window of 1920 by 1080 gives about 30 pixels, while
    // one of 400 by 300 would give about 7 and is raised to 8.
    m_close = closeIconButton(Qt::black, qMax(8, int(0.01 * (width + height))), this);
    m_close->setObjectName(QStringLiteral("inventoryCloseButton"));
    m_close->setStyleSheet(kFocusRing);
    // An empty std::function throws when called, hence the test. The panel only reports the click;
    // it neither hides nor deletes itself.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    top->addWidget(m_close);
    outer->addLayout(top);

    auto *content = new QHBoxLayout;
    content->setSpacing(6);
    m_picture = new SkuPictureBox(m_header.skuImage, QSize(int(width * kPictureWidth), int(height * kPictureHeight)), this);
    content->addWidget(m_picture, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_name = new ElidedLabel(m_header.medicineName, this);
    m_name->setObjectName(QStringLiteral("inventoryName"));
    bold.applyTo(m_name);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setFixedWidth(int(width * kNameWidth));
    column->addWidget(m_name, 0, Qt::AlignHCenter);

    m_marketer = new ElidedLabel(m_header.manufacturedBy, this);
    m_marketer->setObjectName(QStringLiteral("inventoryMarketer"));
    body.applyTo(m_marketer);
    m_marketer->setAlignment(Qt::AlignCenter);
    column->addWidget(m_marketer);

    auto *rackRow = new QHBoxLayout;
    rackRow->setSpacing(6);
    rackRow->addStretch();
    // Label and separator are made together or not at all, and both pointers stay null otherwise.
    // One filled value is enough: rack "A1" without a box reads "Rack No: A1, Box No: ".
    if (!m_header.rackNo.isEmpty() || !m_header.boxNo.isEmpty()) {
        m_rackBox = styledLabel(QStringLiteral("Rack No: ") + m_header.rackNo + QStringLiteral(", Box No: ") + m_header.boxNo,
                                body, this);
        m_rackBox->setObjectName(QStringLiteral("inventoryRackBox"));
        rackRow->addWidget(m_rackBox);
        m_separator = new QFrame(this);
        m_separator->setObjectName(QStringLiteral("inventoryRackSeparator"));
        m_separator->setFrameShape(QFrame::VLine);
        m_separator->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor(AppColors::hintGrey))));
        m_separator->setFixedHeight(QFontMetrics(body.font()).height());
        rackRow->addWidget(m_separator);
    }
    m_sellLoose = new QCheckBox(QStringLiteral("Sell Loose"), this);
    m_sellLoose->setObjectName(QStringLiteral("inventorySellLoose"));
    body.applyTo(m_sellLoose);
    // Set before the signal is connected, so showing the stored choice does not call
    // onSellLooseChanged as if the user had clicked.
    m_sellLoose->setChecked(m_header.sellLoose);
    connect(m_sellLoose, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_header.onSellLooseChanged)
            m_header.onSellLooseChanged(checked);
    });
    rackRow->addWidget(m_sellLoose);
    rackRow->addStretch();
    column->addLayout(rackRow);

    column->addWidget(buildBatchTable(height, width));

    // Eight batches give no link; nine give one that reads "9 items".
    if (m_batches.size() > kBatchesBeforeLink) {
        m_itemsLink = new QWidget(this);
        m_itemsLink->setObjectName(QStringLiteral("inventoryItemsLink"));
        m_itemsLink->setCursor(Qt::PointingHandCursor);
        auto *link = new QHBoxLayout(m_itemsLink);
        link->setContentsMargins(0, 0, 0, 0);
        link->setSpacing(4);
        link->addStretch();
        const int iconSize = qMax(8, int(body.size));
        // The first pass adds an arrow and the count, the second only an arrow, which puts the
        // text between two arrows.
        for (int side = 0; side < 2; ++side) {
            auto *arrow = new QLabel(m_itemsLink);
            arrow->setPixmap(AppIcons::pixmap(AppIcons::Kind::DoubleArrowDown, iconSize, grey, devicePixelRatioF()));
            link->addWidget(arrow);
            if (side == 0) {
                m_itemsLinkLabel = styledLabel(QString::number(m_batches.size()) + QStringLiteral(" items"), body, m_itemsLink);
                link->addWidget(m_itemsLinkLabel);
            }
        }
        link->addStretch();
        m_itemsLink->installEventFilter(this);
        // A mouse release goes to the child under the pointer first, so the labels need the filter
        // as well as their holder. The layout is also a child object and is skipped by the widget
        // test. Labels added after this loop would not be filtered.
        for (QObject *child : m_itemsLink->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
        column->addWidget(m_itemsLink);
    }
    column->addStretch();
    content->addLayout(column, 1);
    outer->addLayout(content);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("inventoryBottomLine"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(QColor(AppColors::green))));
    outer->addWidget(line);
}

// Static and free of widgets, so the text depends on the batch and the excluded number alone.
QString InventoryView::marginText(const SideViewInventoryModel &batch, const std::optional<QString> &excludedBatch)
{
    // Without an excluded batch no batch number matches: none holds a NUL.
    const QString margin = batch.getMarginString(excludedBatch.value_or(QString(QChar(0))));
    // Only an exact "-" stays bare; "12" becomes "12%".
    return margin == QLatin1String("-") ? margin : margin + QLatin1Char('%');
}

// The titles are ordinary cells in row 0, so they scroll away with the batches, and batch i sits
// in row i + 1. The five columns here, the titles and kColumnWidths must keep the same count and
// order.
QWidget *InventoryView::buildBatchTable(double height, double width)
{
    const TextStyle body = Styles::getBodyStyle(width, height, QColor(AppColors::grey));
    const TextStyle bold = Styles::getBodyStyle(width, height, Qt::black, true);
    m_table = new QTableWidget(int(m_batches.size()) + 1, 5, this);
    m_table->setObjectName(QStringLiteral("inventoryBatchTable"));
    m_table->horizontalHeader()->hide();
    // Hidden headers still govern section sizes. Without this low minimum, narrow columns would be
    // widened to the style's own minimum when their widths are set below.
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's value then counts pixels instead of rows, which the animation needs to
    // glide rather than jump from row to row.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));

    const QStringList headers{QStringLiteral("Batch | Exp"), QStringLiteral("MRP"), QStringLiteral("Qty"),
                              QStringLiteral("Margin"), QStringLiteral("Aux")};
    // The table takes ownership of each item. The tooltip repeats the whole text because narrow
    // columns elide it.
    auto put = [this](int row, int column, const QString &text, const TextStyle &style) {
        auto *item = new QTableWidgetItem(text);
        item->setFont(style.font());
        item->setForeground(style.color);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setToolTip(text);
        m_table->setItem(row, column, item);
    };
    for (int c = 0; c < headers.size(); ++c)
        put(0, c, headers.at(c), bold);
    for (int i = 0; i < m_batches.size(); ++i) {
        const SideViewInventoryModel &b = m_batches.at(i);
        put(i + 1, 0, b.batchNo + QStringLiteral(" | ") + b.expiry, body);
        put(i + 1, 1, QString::number(b.mrp, 'f', 1), body);
        // Bulk and loose stock share a cell: 3 and 4 read "3|4".
        put(i + 1, 2, QString::number(b.quantityBulk) + QLatin1Char('|') + QString::number(b.quantityLoose), body);
        put(i + 1, 3, marginText(b, m_excluded), body);
        put(i + 1, 4, b.isAux ? QStringLiteral("Yes") : QStringLiteral("No"), body);
    }
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, int(width * kColumnWidths[c]));
    const int rowHeight = QFontMetrics(bold.font()).height() + 4;
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int rowsHeight = rowHeight * m_table->rowCount();
    // The lower limit also guards the upper one, since qBound needs min <= max. With 20-pixel rows
    // and a window height of 1000, three batches need 80 pixels and get them, while nine need 200
    // and are cut to 112 and scroll. At a height of 300 the cap would be 33, so 40 is used.
    const int maxHeight = qMax(kTableMinHeight, int(height * kTableMaxHeight));
    m_table->setFixedHeight(qBound(kTableMinHeight, rowsHeight, maxHeight));
    int tableWidth = 0;
    // Each width is truncated separately, just as the columns were. At a width of 1366 they add up
    // to 257, whereas truncating the total would give 259. The scroll bar's width is added
    // afterwards so that it does not cover the last column.
    for (double fraction : kColumnWidths)
        tableWidth += int(width * fraction);
    m_table->setFixedWidth(tableWidth + m_table->verticalScrollBar()->sizeHint().width());
    return m_table;
}

void InventoryView::scrollBatchesToEnd()
{
    QScrollBar *bar = m_table->verticalScrollBar();
    // The animation is made at the first scroll and reused, owned by the panel.
    if (!m_scroll) {
        m_scroll = new QPropertyAnimation(bar, "value", this);
        m_scroll->setDuration(kScrollToEndMs);
        m_scroll->setEasingCurve(easeInOut());
    }
    // Stopped first so that a second click during a scroll restarts from where the bar stands. The
    // maximum is read each time because it follows the table's layout.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(bar->maximum());
    m_scroll->start();
}

// Does not look at which object was watched: a left release on anything this filter is installed
// on scrolls the table and is consumed. The type test must come before the cast, which is valid
// for mouse events only.
bool InventoryView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        scrollBatchesToEnd();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
