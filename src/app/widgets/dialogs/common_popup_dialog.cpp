#include "widgets/dialogs/common_popup_dialog.h"

#include "widgets/buttons/close_icon_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kOuterMargin = 24;
}

CommonPopupDialog::CommonPopupDialog(QWidget *context, Params params) : OverlayDialog(context), m_params(std::move(params))
{
    // A page with a transparent background: no veil and no dismissal by clicking beside the popup.
    setVeilColor(Qt::transparent);
    setDismissOnOutsideClick(false);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("commonPopupCard"));
    card->setFill(m_params.backgroundColor);
    card->setBorder(m_params.headerColor, 2);
    card->setRadius(12);
    card->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    auto *header = new RoundedFrame(card);
    header->setObjectName(QStringLiteral("commonPopupHeader"));
    header->setFill(m_params.headerColor);
    header->setRadii(10, 0);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->addSpacing(32);
    auto *title = new QLabel(m_params.title, header);
    title->setObjectName(QStringLiteral("commonPopupTitle"));
    TextStyle{Qt::white, 18, 700}.applyTo(title);
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title, 1);
    m_close = closeIconButton(Qt::white, 22, header);
    m_close->setObjectName(QStringLiteral("commonPopupClose"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_close, &QToolButton::clicked, this, &CommonPopupDialog::requestClose);
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto *bodyFrame = new RoundedFrame(card);
    bodyFrame->setFill(m_params.backgroundColor);
    bodyFrame->setRadii(0, 12);
    auto *bodyColumn = new QVBoxLayout(bodyFrame);
    bodyColumn->setContentsMargins(12, 12, 12, 12);
    bodyColumn->setSpacing(0);
    m_scroll = new QScrollArea(bodyFrame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A scroll area asks for some 70 px however little it holds; the card
    // sizes it to its content instead (layoutCard).
    m_scroll->setMinimumHeight(1);
    m_body = m_params.contentBuilder ? m_params.contentBuilder() : nullptr;
    if (!m_body)
        m_body = new QWidget;
    m_scroll->setWidget(m_body);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    bodyColumn->addWidget(m_scroll, 1);
    m_actions = m_params.actions;
    m_actionsShown = m_params.showActions && m_actions;
    if (m_actions) {
        m_actions->setParent(bodyFrame);
        if (m_actionsShown) {
            bodyColumn->addSpacing(16);
            bodyColumn->addWidget(m_actions);
        } else {
            m_actions->hide();
        }
    }
    column->addWidget(bodyFrame, 1);

    setCard(card);
    setWindowTitle(m_params.title);
}

double CommonPopupDialog::popupWidth(double windowWidth, double maxWidth, double widthFactor)
{
    return qMin(maxWidth, widthFactor * windowWidth);
}

void CommonPopupDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const QSizeF area = areaSize();
    const int w = qMax(1, qRound(popupWidth(area.width(), m_params.maxWidth, m_params.widthFactor)));
    // Measured afresh: the body may have been filled or changed since the
    // layouts last ran, and each layout keeps its children's old size hints.
    for (QWidget *w = m_scroll; w && w != c; w = w->parentWidget())
        w->updateGeometry();
    // As tall as the content, up to the window: the body scrolls beyond that.
    // A layout counts a widget at no less than its minimum size hint.
    const int chrome = c->layout()->sizeHint().height()
                       - m_scroll->sizeHint().expandedTo(m_scroll->minimumSizeHint()).height();
    int bodyHeight = m_body->hasHeightForWidth() ? m_body->heightForWidth(w - 28) : m_body->sizeHint().height();
    const int maxHeight = qMax(1, qRound(area.height()) - 2 * kOuterMargin);
    const int h = qMin(maxHeight, chrome + bodyHeight + 2);
    c->setFixedSize(w, qMax(1, h));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

void CommonPopupDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // The popup's own node holds the focus unless something inside has it.
    if (card() && !card()->isAncestorOf(focusWidget()))
        FocusHelper::requestFocusSafely(card());
}

void CommonPopupDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Only the first key-down closes; repeats are consumed too, so the
        // dialog's own Escape handling never closes it behind the caller's back.
        event->accept();
        if (!event->isAutoRepeat())
            requestClose();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

void CommonPopupDialog::requestClose()
{
    if (m_params.onClose)
        m_params.onClose(*this);
}
