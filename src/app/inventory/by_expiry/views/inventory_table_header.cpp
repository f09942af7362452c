/*
 * Builds the row of column heads over the inventory table, keeps it in step with the controller
 * and passes clicks on as callbacks. The constructor makes the cells in column order, and place()
 * positions them by hand from cellShares() whenever the header is resized or gets a new table
 * width. refresh() copies the controller's selection, filter and returning state into the widgets.
 * No controller signal is connected here, so the owner has to call refresh() after a change.
 * Clicks read the controller at most to choose a callback, and a callback left empty is skipped.
 */
#include "inventory/by_expiry/views/inventory_table_header.h"

#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QTransform>

namespace InventoryByExpiry {

namespace {
// One colour for both "active" marks: the hovered return arrow and the icon of a filter that is
// on.
const QColor kCyan(0xFF00BCD4);
constexpr int kReturnArrowHeight = 20;

QFont titleFont()
{
    // The same heading style as the first line of title(), so clickable heads and plain labels
    // look alike.
    return Styles::getHeadingStyleResponsive(Responsive::f(3.5)).font();
}

QToolButton *iconTitle(const QString &text, AppIcons::Kind kind, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    // Black is only the starting colour: refresh() replaces the supplier and item icons by filter
    // state, while the expiry icon keeps this one.
    button->setIcon(AppIcons::icon(kind, Qt::black));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setLayoutDirection(Qt::RightToLeft); // the icon after the title
    button->setAutoRaise(true);
    button->setFont(titleFont());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

// --- HeaderReturnButton ---

HeaderReturnButton::HeaderReturnButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("returnSelected"));
    setCursor(Qt::PointingHandCursor);
    // Lets the button be reached by Tab as well as by click; paintEvent() then has to show the
    // focus itself.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Return selected items"));
}

QColor HeaderReturnButton::arrowColor() const
{
    return m_hovered ? kCyan : QColor(AppColors::grey);
}

QSize HeaderReturnButton::sizeHint() const
{
    return QSize(kReturnArrowHeight + 4, kReturnArrowHeight + 4);
}

void HeaderReturnButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The arrow shrinks with a button smaller than 20 and is never drawn larger than that.
    const int side = qMin(kReturnArrowHeight, qMin(width(), height()));
    // Rendered at the screen's pixel ratio to stay sharp, then flipped left to right.
    // transformed() compensates for the shift of the negative scale, so the picture needs no
    // offset when drawn.
    const QPixmap arrow = AppIcons::pixmap(AppIcons::Kind::ReturnArrow, side, arrowColor(), devicePixelRatioF())
                              .transformed(QTransform::fromScale(-1, 1));
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), arrow);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(AppColors::brown), 1, Qt::DotLine));
        // An outline drawn with a one-pixel pen reaches one pixel past its rectangle on the right
        // and bottom, so it is pulled in to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void HeaderReturnButton::enterEvent(QEnterEvent *event)
{
    // arrowColor() depends on this flag, so each change needs a repaint before the new colour
    // shows.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderReturnButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- InventoryTableHeader ---

QList<double> InventoryTableHeader::cellShares(double windowWidth)
{
    // select, aux, purchase date, supplier, item name, pack, batch, expiry, MRP,
    // quantity, status, eff. price, margin, sales, return
    const QList<double> wide{0.03, 0.03, 0.07, 0.08, 0.08, 0.05, 0.045, 0.075,
                             0.05, 0.068, 0.05, 0.055, 0.05, 0.17, 0.023};
    // Counts how many times the extra share is added. At 700 the step is 1: the select cell goes
    // from 0.03 to 0.035 and the supplier from 0.08 to 0.09. At 500 it is 2, giving 0.04 and 0.10.
    const int step = windowWidth >= 800 ? 0 : windowWidth >= 600 ? 1 : 2;
    if (step == 0)
        return wide;
    QList<double> shares;
    for (qsizetype i = 0; i < wide.size(); ++i) {
        // Narrower windows give every cell a larger share; the return cell grows by half as much.
        const double extra = (i == 0 || i == 1) ? 0.005 : i == wide.size() - 1 ? 0.005 : 0.01;
        shares.append(wide.at(i) + step * extra);
    }
    return shares;
}

InventoryTableHeader::InventoryTableHeader(InventoryController *controller, double tableWidth, Callbacks callbacks,
                                           QWidget *parent)
    : QWidget(parent), m_controller(controller), m_tableWidth(tableWidth), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("InventoryTableHeader"));
    // Without this the white window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_selectAll->setToolTip(QStringLiteral("Select all"));
    // clicked fires for the user's clicks but not for setChecked(), so refresh() can update the
    // box without calling selectAll again.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_callbacks.selectAll)
            m_callbacks.selectAll(checked);
    });
    m_supplier = iconTitle(QStringLiteral("Supplier"), AppIcons::Kind::FilterList, this);
    m_supplier->setObjectName(QStringLiteral("supplierFilter"));
    connect(m_supplier, &QToolButton::clicked, this, [this] {
        // Read at the moment of the click, so the same button opens the filter when it is off and
        // resets it when it is on. A controller that is gone counts as off.
        const bool active = m_controller && m_controller->isSupplierFilterActive();
        const auto &action = active ? m_callbacks.resetSupplierFilter : m_callbacks.openSupplierFilter;
        if (action)
            action();
    });
    m_itemName = iconTitle(QStringLiteral("Item Name"), AppIcons::Kind::Search, this);
    m_itemName->setObjectName(QStringLiteral("itemSearch"));
    connect(m_itemName, &QToolButton::clicked, this, [this] {
        const bool active = m_controller && m_controller->isSkuFilterActive();
        const auto &action = active ? m_callbacks.resetItemSearch : m_callbacks.openItemSearch;
        if (action)
            action();
    });
    m_expiry = iconTitle(QStringLiteral("Expiry"), AppIcons::Kind::UnfoldMore, this);
    m_expiry->setObjectName(QStringLiteral("sortByExpiry"));
    connect(m_expiry, &QToolButton::clicked, this, [this] {
        if (m_callbacks.sortByExpiry)
            m_callbacks.sortByExpiry();
    });

    // The arrow and the spinner share this cell, and refresh() swaps them.
    m_returnCell = new QWidget(this);
    m_return = new HeaderReturnButton(m_returnCell);
    connect(m_return, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.returnSelected)
            m_callbacks.returnSelected();
    });
    m_spinner = new BusySpinner(14, QColor(AppColors::grey), 2, m_returnCell);
    m_spinner->setObjectName(QStringLiteral("returnSpinner"));

    auto *selectCell = new QWidget(this);
    m_selectAll->setParent(selectCell);
    // The order and number of cells must match cellShares(), because place() pairs them by
    // position. A new column needs an entry in both lists.
    m_cells = {selectCell,
               title(QStringLiteral("Aux")),
               title(QStringLiteral("Purchase Date")),
               m_supplier,
               m_itemName,
               title(QStringLiteral("Pack")),
               title(QStringLiteral("Batch")),
               m_expiry,
               title(QStringLiteral("MRP")),
               title(QStringLiteral("Quantity"), QStringLiteral("Bulk | Loose")),
               title(QStringLiteral("Status")),
               title(QStringLiteral("Eff. P. Pri")),
               title(QStringLiteral("Margin")),
               title(QStringLiteral("Sales"), QStringLiteral("Disc./Price")),
               m_returnCell};
    // Comes last because it touches the buttons and the spinner, which must exist by then.
    refresh();
}

QLabel *InventoryTableHeader::title(const QString &text, const QString &second)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    const TextStyle first = Styles::getHeadingStyleResponsive(Responsive::f(3.5));
    // The texts go into rich text, so they are escaped: a "<" or "&" in a title would otherwise be
    // read as markup.
    QString html = QStringLiteral("<span style=\"%1\">%2</span>").arg(first.css(), text.toHtmlEscaped());
    if (!second.isEmpty()) {
        const TextStyle grey = Styles::getBodyStyleResponsive(Responsive::f(3), QColor(AppColors::grey));
        html += QStringLiteral("<br><span style=\"%1\">%2</span>").arg(grey.css(), second.toHtmlEscaped());
    }
    label->setText(html);
    // Gives screen readers the plain words instead of the markup, for example "Quantity" and "Bulk
    // | Loose" on two lines.
    label->setAccessibleName(second.isEmpty() ? text : text + QLatin1Char('\n') + second);
    label->setObjectName(text);
    return label;
}

QColor InventoryTableHeader::supplierIconColor() const
{
    return m_controller && m_controller->isSupplierFilterActive() ? kCyan : QColor(Qt::black);
}

QColor InventoryTableHeader::itemIconColor() const
{
    return m_controller && m_controller->isSkuFilterActive() ? kCyan : QColor(Qt::black);
}

void InventoryTableHeader::refresh()
{
    if (!m_controller)
        return;
    const qsizetype shown = m_controller->inventoryItems().size();
    const qsizetype selected = m_controller->selectedItems().size();
    // Compares counts: 5 selected of 5 shown ticks the box, 4 of 5 does not. The first test keeps
    // the box unticked for an empty list, where 0 equals 0.
    m_selectAll->setChecked(shown > 0 && selected == shown);
    m_supplier->setIcon(AppIcons::icon(AppIcons::Kind::FilterList, supplierIconColor()));
    m_itemName->setIcon(AppIcons::icon(AppIcons::Kind::Search, itemIconColor()));
    // Hiding the arrow while a return runs also keeps it from being clicked a second time.
    const bool returning = m_controller->isReturning();
    m_return->setVisible(!returning);
    m_spinner->setVisible(returning);
}

void InventoryTableHeader::setTableWidth(double width)
{
    m_tableWidth = width;
    // A new table width need not resize this widget, so no resize event can be relied on to move
    // the cells.
    place();
}

QSize InventoryTableHeader::sizeHint() const
{
    // Room for two lines of titles: 1.4 times each text size plus 12, but at least 36. With sizes
    // of 14 and 12 that is 19.6 + 16.8 + 12, rounded to 48.
    const int height = qRound(Responsive::f(3.5) * 1.4 + Responsive::f(3) * 1.4 + 12);
    return QSize(qRound(m_tableWidth), qMax(height, 36));
}

void InventoryTableHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void InventoryTableHeader::place()
{
    const double windowWidth = Responsive::windowSize(this).width();
    const QList<double> shares = cellShares(windowWidth);
    double x = 0;
    const int h = height();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        // Widths are cut to whole pixels and x advances by the cut width, so neighbours meet
        // without gaps or overlap. For a table width of 1010 in a wide window the first two cells
        // are int(30.3) = 30 wide; with the 3.5 gap the second starts at 33.5, placed at 34, and
        // the third at 63.5, placed at 64.
        const int w = qMax(1, int(shares.at(i) * m_tableWidth));
        m_cells.at(i)->setGeometry(qRound(x), 0, w, h);
        x += w;
        if (i == 0)
            x += kSelectGap;
    }
    QWidget *selectCell = m_cells.first();
    const QSize box = m_selectAll->sizeHint();
    // Centred in the coordinates of its own cell, not of the header, since the box is a child of
    // that cell.
    m_selectAll->setGeometry((selectCell->width() - box.width()) / 2, (h - box.height()) / 2, box.width(),
                             box.height());
    // The largest square that fits the cell. For a cell 30 wide and 48 high the button is 30 wide
    // at (0, 9) and the spinner, capped at 16, sits at (7, 16).
    const int side = qMin(m_returnCell->width(), h);
    m_return->setGeometry((m_returnCell->width() - side) / 2, (h - side) / 2, side, side);
    const int spin = qMin(side, 16);
    m_spinner->setGeometry((m_returnCell->width() - spin) / 2, (h - spin) / 2, spin, spin);
}

} // namespace InventoryByExpiry
