/*
 * Builds a small fixed-size box that lists messages as bulleted, word-wrapped labels inside a
 * scroll area and paints its own rounded frame. The constructor makes the labels once from the
 * list it is given, and nothing here adds or removes one later. shownLines reads the texts back
 * from those labels, so they come with their bullets, while errors() gives the bare messages.
 */
#include "sales/view/bottom_error_box.h"

#include "widgets/styles.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr QRgb kBoxGrey = 0xFFF2F2F2;
constexpr QRgb kErrorRed = 0xFFF44336;
constexpr int kBorder = 1;
} // namespace

BottomErrorBox::BottomErrorBox(const QStringList &errors, double height, double width, QWidget *parent)
    : QWidget(parent), m_errors(errors)
{
    setObjectName(QStringLiteral("bottomErrorBox"));
    // Never below one pixel; a window 1000 wide and 800 high gives 180 by 72.
    setFixedSize(qMax(1, qRound(0.18 * width)), qMax(1, qRound(0.09 * height)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kBorder + 4, kBorder + 2, kBorder + 4, kBorder + 2);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const TextStyle style = Styles::getBodyStyle(width, height, QColor(kErrorRed));
    for (const QString &error : m_errors) {
        auto *line = new QLabel(QStringLiteral("• ") + error, list);
        // Plain text, so a message holding markup characters is shown as written.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        style.applyTo(line);
        column->addWidget(line);
        m_lines.append(line);
    }
    // Takes up the spare height, so a few messages stay together at the top.
    column->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
}

QStringList BottomErrorBox::shownLines() const
{
    QStringList lines;
    for (const QLabel *line : m_lines)
        lines << line->text();
    return lines;
}

void BottomErrorBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(kErrorRed), kBorder));
    p.setBrush(QColor(kBoxGrey));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
