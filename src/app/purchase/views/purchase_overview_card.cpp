/*
 * Draws a card with a title, two column headings and a short list, and switches its body between
 * rows, a loading picture and a message. The constructor creates every child once; showRows then
 * only fills, shows or hides them. setSizes derives fonts and the picture's size from the design
 * height and the window, while placeChildren computes all geometry by hand, as there is no layout.
 * It therefore runs after a size change, a resize and new content. m_shownRows records how many
 * rows are valid and bounds what the accessors return.
 */
#include "purchase/views/purchase_overview_card.h"

#include "core/calculations/number_text.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"
#include "widgets/text/fitted_label.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPad = 10;
constexpr int kPillHeight = 28;

} // namespace

const QString PurchaseOverviewCard::kNoData = QStringLiteral("No data available");
const QString PurchaseOverviewCard::kLoadFailed =
    QStringLiteral("Could not load: the service did not answer or sent something unreadable.");
const QString PurchaseOverviewCard::kNotRefreshed = QStringLiteral("Not refreshed: the service did not answer.");

// Creates all kMaxRows row widgets hidden, whatever the list will hold. The pill exists only when
// viewMore is true; otherwise m_viewMore stays null and is checked before use.
PurchaseOverviewCard::PurchaseOverviewCard(const QString &title, Columns columns, bool viewMore, QWidget *parent)
    : QWidget(parent), m_titleText(title), m_columns(std::move(columns))
{
    m_title = new FittedLabel(title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("cardHeader"));
    // Without the auto fill the widget would not paint the palette's Window colour set below.
    m_header->setAutoFillBackground(true);
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window, QColor(AppColors::pageGreen));
    m_header->setPalette(headerPalette);
    m_firstHeader = new QLabel(m_columns.firstHeader, m_header);
    m_secondHeader = new QLabel(m_columns.secondHeader, m_header);
    for (QLabel *label : {m_firstHeader, m_secondHeader}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_headerLine = new QWidget(m_header);
    m_headerLine->setAutoFillBackground(true);
    QPalette linePalette = m_headerLine->palette();
    linePalette.setColor(QPalette::Window, QColor(AppColors::grey));
    m_headerLine->setPalette(linePalette);

    m_movie = new QMovie(QStringLiteral(":/assets/images/loadingGif.gif"), QByteArray(), this);
    m_loading = new QLabel(this);
    m_loading->setObjectName(QStringLiteral("cardLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setMovie(m_movie);
    m_loading->hide();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("cardMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();

    m_notice = new QLabel(kNotRefreshed, this);
    m_notice->setObjectName(QStringLiteral("cardNotice"));
    m_notice->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_notice->hide();

    for (int i = 0; i < kMaxRows; ++i) {
        Row row;
        row.box = new QWidget(this);
        row.box->setAutoFillBackground(true);
        QPalette palette = row.box->palette();
        // Rows 0, 2 and 4 are white, rows 1 and 3 light grey.
        palette.setColor(QPalette::Window, i % 2 ? QColor(0xF2F2F2) : QColor(Qt::white));
        row.box->setPalette(palette);
        row.first = new ElidedLabel(QString(), row.box);
        row.second = new QLabel(row.box);
        row.second->setAlignment(Qt::AlignCenter);
        row.box->hide();
        m_rows.append(row);
    }

    if (viewMore) {
        m_viewMore = new RaisedButton(QStringLiteral("View More"), this);
        m_viewMore->setObjectName(QStringLiteral("viewMoreButton"));
        m_viewMore->setBackground(QColor(AppColors::teal));
        m_viewMore->setRadius(kPillHeight / 2.0);
        TextStyle style;
        style.color = Qt::white;
        style.size = 13;
        style.weight = 700;
        m_viewMore->setLabelStyle(style);
        m_viewMore->setAction([this] { emit viewMoreRequested(); });
    }
    // Must come last, since it sets fonts on the title, headers and rows and places every child.
    // The 1000 by 800 window is a starting value that gives an 80 by 64 loading picture until the
    // caller passes real sizes.
    setSizes(m_designHeight, QSizeF(1000, 800));
}

PurchaseOverviewCard::~PurchaseOverviewCard() = default;

// The share drops in steps, so a taller window can get a lower card: 799 gives about 223.7, 800
// gives 176 raised to 200, and 1000 gives 220.
double PurchaseOverviewCard::heightFor(double windowHeight)
{
    const double share = windowHeight < 600 ? 0.35 : windowHeight < 800 ? 0.28 : 0.22;
    const double h = std::max(200.0, share * windowHeight);
    // Below a window height of 500, 0.4 of it is under 200; the inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    return std::clamp(h, 200.0, std::max(200.0, 0.4 * windowHeight));
}

QString PurchaseOverviewCard::figureText(const QJsonValue &value)
{
    // Text is trimmed before it is read, so a number with spaces around it still counts. Infinite
    // and NaN results become 0.00 like unreadable ones, and 12.5 is printed as 12.50.
    const std::optional<double> number = NumberText::toDouble(NumberText::textOf(value).trimmed());
    const double shown = number && std::isfinite(*number) ? *number : 0.0;
    // Two decimals written without the C library's locale.
    return QString::number(shown, 'f', 2);
}

// Fonts scale with the design height within limits. At 200 the title is 18 pixels and the headers
// and rows 11; at 300 the limits apply and give 22, 16 and 15.
void PurchaseOverviewCard::setSizes(double designHeight, const QSizeF &window)
{
    m_designHeight = designHeight;
    m_title->setFont(pixelFont(std::clamp(designHeight * 0.09, 12.0, 22.0), true));
    const QFont headerFont = pixelFont(std::clamp(designHeight * 0.055, 10.0, 16.0), true);
    m_firstHeader->setFont(headerFont);
    m_secondHeader->setFont(headerFont);
    const QFont rowFont = pixelFont(std::clamp(designHeight * 0.055, 10.0, 15.0), false);
    for (const Row &row : std::as_const(m_rows)) {
        row.first->setFont(rowFont);
        row.second->setFont(rowFont);
    }
    // Eight percent of the window each way, at least one pixel so that the size is never empty.
    m_movie->setScaledSize(QSize(std::max(1, int(std::lround(window.width() * 0.08))),
                                 std::max(1, int(std::lround(window.height() * 0.08)))));
    placeChildren();
}

// Loading takes precedence: rows and failed have no visible effect while it is true. The movie
// runs only during loading, so a hidden picture costs no frames.
void PurchaseOverviewCard::showRows(const QList<QJsonObject> &rows, bool loading, bool failed)
{
    m_loading->setVisible(loading);
    if (loading)
        m_movie->start();
    else
        m_movie->stop();
    // A list of eight shows its first five; while loading the count is 0, so shownRows and
    // firstCellToolTip report nothing.
    m_shownRows = loading ? 0 : int(std::min<qsizetype>(rows.size(), kMaxRows));
    for (int i = 0; i < kMaxRows; ++i) {
        const Row &row = m_rows.at(i);
        row.box->setVisible(i < m_shownRows);
        // Rows beyond the count keep their old text but are hidden, which is why readers must stop
        // at m_shownRows.
        if (i >= m_shownRows)
            continue;
        const QJsonObject &entry = rows.at(i);
        const QString first = NumberText::textOf(entry.value(m_columns.firstKey));
        row.first->setFullText(first);
        // The label may cut the text short, so the tooltip carries it in full.
        row.first->setToolTip(first);
        row.second->setText(figureText(entry.value(m_columns.secondKey)));
    }
    const bool empty = !loading && m_shownRows == 0;
    // An empty list gives kLoadFailed after a failure and kNoData otherwise. A failure with rows
    // still passed in keeps them on display and shows the notice instead.
    m_message->setText(empty ? (failed ? kLoadFailed : kNoData) : QString());
    m_message->setVisible(empty);
    m_notice->setVisible(!loading && failed && m_shownRows > 0);
    placeChildren();
}

bool PurchaseOverviewCard::showsLoading() const
{
    // Asks for the label's own hidden flag, because isVisible would also be false whenever the
    // card itself is not on screen.
    return !m_loading->isHidden();
}

QString PurchaseOverviewCard::bodyMessage() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

QList<QPair<QString, QString>> PurchaseOverviewCard::shownRows() const
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < m_shownRows; ++i)
        out.append({m_rows.at(i).first->fullText(), m_rows.at(i).second->text()});
    return out;
}

QString PurchaseOverviewCard::firstCellToolTip(int row) const
{
    return row >= 0 && row < m_shownRows ? m_rows.at(row).first->toolTip() : QString();
}

void PurchaseOverviewCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// Bar and row heights follow the design height, not the actual one. For a design height of 200 and
// a card of 400 by 236, the panel is 200 high, the title 36, the header 28 and each row 24, so the
// body starts at 64 and five rows end at 184. The columns are 300 and 100 wide.
void PurchaseOverviewCard::placeChildren()
{
    const int w = width();
    // Every card keeps the pill's room, so the panels of a grid row line up.
    const int pill = kPillHeight + 8;
    const int panelHeight = std::max(0, height() - pill);
    const int titleHeight = int(std::lround(m_designHeight * 0.18));
    const int headerHeight = int(std::lround(m_designHeight * 0.14));
    const int rowHeight = std::max(1, int(std::lround(m_designHeight * 0.12)));
    m_title->setGeometry(kPad, 0, std::max(1, w - 2 * kPad), titleHeight);
    m_header->setGeometry(0, titleHeight, w, headerHeight);
    // The first column is three times as wide as the second.
    const int firstWidth = w * 3 / 4;
    m_firstHeader->setGeometry(4, 0, std::max(1, firstWidth - 8), headerHeight);
    m_secondHeader->setGeometry(firstWidth + 4, 0, std::max(1, w - firstWidth - 8), headerHeight);
    m_headerLine->setGeometry(firstWidth, 4, 1, std::max(1, headerHeight - 8));
    const int bodyTop = titleHeight + headerHeight;
    const int bodyHeight = std::max(0, panelHeight - bodyTop - kPad / 2);
    // Picture, message and rows share the same area; showRows makes sure that only one of them is
    // visible.
    m_loading->setGeometry(0, bodyTop, w, bodyHeight);
    m_message->setGeometry(kPad, bodyTop, std::max(1, w - 2 * kPad), bodyHeight);
    for (int i = 0; i < kMaxRows; ++i) {
        const Row &row = m_rows.at(i);
        row.box->setGeometry(0, bodyTop + i * rowHeight, w, rowHeight);
        row.first->setGeometry(kPad, 0, std::max(1, firstWidth - kPad - 4), rowHeight);
        row.second->setGeometry(firstWidth, 0, std::max(1, w - firstWidth), rowHeight);
    }
    const int noticeHeight = m_notice->sizeHint().height();
    // Sits two pixels above the panel's lower edge, but never higher than the top of the body on a
    // low card.
    m_notice->setGeometry(kPad, std::max(bodyTop, panelHeight - noticeHeight - 2), std::max(1, w - 2 * kPad),
                          noticeHeight);
    if (m_viewMore) {
        // A size hint of 60 gives the minimum of 90, a hint of 100 gives 124, and a narrow card
        // limits the pill to its own width.
        const int pillWidth = std::min(w, std::max(90, m_viewMore->sizeHint().width() + 24));
        m_viewMore->setGeometry((w - pillWidth) / 2, panelHeight + 4, pillWidth, kPillHeight);
    }
}

void PurchaseOverviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip kept free here must match the one in placeChildren, or the outline and the
    // children no longer fit together.
    const int pill = kPillHeight + 8;
    QPainterPath panel;
    // The half pixel offset centres the one pixel outline on whole pixels, which keeps its
    // straight edges sharp under antialiasing.
    panel.addRoundedRect(QRectF(0.5, 0.5, width() - 1.0, std::max(0, height() - pill) - 1.0), 10, 10);
    painter.fillPath(panel, Qt::white);
    painter.setPen(QColor(0xDDDDDD));
    painter.drawPath(panel);
}
