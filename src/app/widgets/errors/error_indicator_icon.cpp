/*
 * Marks that validation errors exist with a small red dot and lists them in a popup when the dot
 * is clicked. The provider's changed signal drives refresh, which asks for errors and then shows
 * the marker or collapses it to nothing. A click on the dot runs openPopup, which fetches the
 * present messages and starts the popup's show coroutine without waiting for it. The popup builds
 * its rows once, in its constructor, and layoutCard then derives the card's size and place from
 * the area and those rows.
 */
#include "widgets/errors/error_indicator_icon.h"

#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/app_icons.h"
#include "widgets/close_action.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

ErrorDot::ErrorDot(double diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    // At least one pixel, so a tiny area still gives a valid size. With an area 1920 wide the
    // popup asks for 0.014 * 1920 = 26.88, which becomes 27.
    const int d = qMax(1, qRound(diameter));
    setFixedSize(d, d);
}

void ErrorDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(AppColors::red));
    p.drawEllipse(QRectF(rect()));
    // The mark scales with the unrounded diameter: 22 gives a text size of 13.2.
    QFont f = TextStyle{Qt::white, 0.6 * m_diameter, 700}.font();
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("!"));
}

void ErrorDot::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts as a click when the left button comes up inside the dot, so dragging off it before
    // the release cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

ErrorPopup::ErrorPopup(const QStringList &messages, QWidget *context) : OverlayDialog(context), m_messages(messages)
{
    setVeilColor(QColor(0, 0, 0, 31));
    setDismissOnOutsideClick(true);
    // Text, icon and spacing sizes are taken from the area once, here. layoutCard later recomputes
    // the card's size and position but leaves these as they are.
    const QSizeF area = areaSize();
    const double W = area.width();
    const double H = area.height();
    const QColor red(AppColors::red);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("errorPopupCard"));
    card->setFill(Qt::white);
    card->setBorder(red, 1.5);
    card->setRadius(12);
    card->setElevation(10);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new ErrorDot(0.014 * W, card));
    header->addSpacing(qRound(0.007 * W));
    auto *title = new QLabel(QStringLiteral("Validation Errors"), card);
    title->setObjectName(QStringLiteral("errorPopupTitle"));
    TextStyle{red, 0.011 * W, 700}.applyTo(title);
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new QToolButton(card);
    close->setObjectName(QStringLiteral("errorPopupClose"));
    const int iconSize = qMax(1, qRound(0.012 * W));
    close->setIcon(AppIcons::icon(AppIcons::Kind::Close, red));
    close->setIconSize(QSize(iconSize, iconSize));
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { background: rgba(244, 67, 54, 20); border: none;"
                                        " border-radius: 4px; padding: 4px; }"));
    connect(close, &QToolButton::clicked, this, [this] { closeTopmostRoute(this); });
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);
    column->addSpacing(qRound(0.012 * H));

    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("errorPopupList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent until setWidget below hands it to the scroll area, which then owns it.
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(qRound(0.005 * H));
    const double textSize = 0.01 * W;
    for (int i = 0; i < messages.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(qRound(0.005 * W));
        // Rows are numbered from 1. shownRows finds both labels of a row by their object names, so
        // a renamed label must be renamed there too.
        auto *number = new QLabel(QString::number(i + 1) + QStringLiteral("."), m_rows);
        number->setObjectName(QStringLiteral("errorNumber"));
        TextStyle{red, textSize, 700}.applyTo(number);
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(number, 0, Qt::AlignTop);
        auto *text = new QLabel(messages.at(i), m_rows);
        text->setObjectName(QStringLiteral("errorMessage"));
        // Plain text keeps a message that contains markup characters from being rendered as rich
        // text.
        text->setTextFormat(Qt::PlainText);
        // Wrapping makes a row's height depend on its width, which is why layoutCard asks the
        // layout for heightForWidth.
        text->setWordWrap(true);
        TextStyle{QColor(AppColors::darkRed), textSize, 400}.applyTo(text);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    rows->addSpacing(qRound(0.005 * H));
    rows->addStretch(1);
    scroll->setWidget(m_rows);
    // setWidget turns background filling on; the list lies on the white card.
    m_rows->setAutoFillBackground(false);
    // layoutCard uses m_list and m_rows as soon as there is a card, so both must be set before
    // setCard.
    m_list = scroll;
    column->addWidget(scroll, 1);

    setCard(card);
    setWindowTitle(QStringLiteral("Validation Errors"));
    // These are the same fractions that layoutCard uses for its move, so the two must be changed
    // together.
    setPlacement(Placement::TopLeft, QPointF(0.01 * W, 0.08 * H));
}

// Fits the card to the current area. For 1920 by 1080 the width is 614, the height at most 486 and
// the top-left corner (19, 86).
void ErrorPopup::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const QSizeF area = areaSize();
    const int w = qMax(1, qRound(0.32 * area.width()));
    const int maxH = qMax(1, qRound(0.45 * area.height()));
    // As tall as the list needs, up to 0.45 H; the list scrolls beyond that.
    auto *scroll = static_cast<QScrollArea *>(m_list);
    // The height of everything except the list, that is the margins, the header and the gap below
    // it, found by taking the list's own hint out of the card's.
    const int chrome = c->layout()->sizeHint().height() - scroll->sizeHint().height();
    // 32 is the card's left and right margin of 16 each. The scroll bar's width is set aside even
    // when no bar is needed, so the text does not wrap into more lines than measured once one
    // appears.
    const int listWidth = w - 32 - scroll->verticalScrollBar()->sizeHint().width();
    const int listHeight = m_rows->layout()->hasHeightForWidth() ? m_rows->layout()->heightForWidth(listWidth)
                                                                 : m_rows->sizeHint().height();
    c->setFixedSize(w, qMin(maxH, chrome + listHeight + 4));
    c->move(qRound(0.01 * area.width()), qRound(0.08 * area.height()));
}

QList<QPair<QString, QString>> ErrorPopup::shownRows() const
{
    QList<QPair<QString, QString>> out;
    // findChildren lists the labels in the order they were created, so the number and the message
    // at one index belong to the same row.
    const auto numbers = m_rows->findChildren<QLabel *>(QStringLiteral("errorNumber"));
    const auto texts = m_rows->findChildren<QLabel *>(QStringLiteral("errorMessage"));
    for (int i = 0; i < numbers.size() && i < texts.size(); ++i)
        out.append({numbers.at(i)->text(), texts.at(i)->text()});
    return out;
}

QCoro::Task<void> ErrorPopup::show(QWidget *context, QStringList messages)
{
    auto *popup = new ErrorPopup(messages, context);
    // The popup may be destroyed during the wait. The guard is then null and the raw pointer is
    // not touched again.
    QPointer<ErrorPopup> guard(popup);
    co_await awaitDialog(popup);
    // Deletion is left to the event loop, so handlers still running for the closing dialog can
    // finish first.
    if (guard)
        guard->deleteLater();
}

ErrorIndicatorIcon::ErrorIndicatorIcon(ErrorProvider *provider, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_dot(new ErrorDot(kDiameter, this))
{
    m_dot->setToolTip(QStringLiteral("View validation errors"));
    m_dot->setCursor(Qt::PointingHandCursor);
    connect(m_dot, &ErrorDot::clicked, this, &ErrorIndicatorIcon::openPopup);
    if (provider)
        connect(provider, &ChangeNotifier::changed, this, &ErrorIndicatorIcon::refresh);
    refresh();
}

bool ErrorIndicatorIcon::isMarkerShown() const
{
    // isHidden reports the dot's own state. isVisible would also be false while a parent is not
    // shown yet, as during construction.
    return !m_dot->isHidden();
}

QSize ErrorIndicatorIcon::sizeHint() const
{
    return isMarkerShown() ? m_dot->size() : QSize(0, 0);
}

void ErrorIndicatorIcon::refresh()
{
    // m_provider becomes null when the provider is deleted, which counts as having no errors.
    const bool show = m_provider && m_provider->hasErrors();
    m_dot->setVisible(show);
    // The fixed size follows the marker, 22 by 22 with errors and 0 by 0 without, so the
    // surrounding layout gets the space back.
    if (show)
        setFixedSize(m_dot->size());
    else
        setFixedSize(0, 0);
    updateGeometry();
}

void ErrorIndicatorIcon::openPopup()
{
    if (!m_provider)
        return;
    const QStringList messages = m_provider->getErrors();
    if (messages.isEmpty())
        return;
    fireAndForget(ErrorPopup::show(this, messages), QStringLiteral("validation errors popup"));
}
