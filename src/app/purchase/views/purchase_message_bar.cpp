/*
 * Shows a short message near the bottom of a window and removes it again. The static show finds
 * the context's top-level window, clears what is displayed there and creates a bar as a child of
 * that window. The Dismiss button, the timer and hideAll all end in close(), which also deletes
 * the bar. An event filter on the window places the bar again on each resize.
 */
#include "purchase/views/purchase_message_bar.h"

#include "core/views/flash_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Used both to find bars among the window's children and as the selector in the style sheet, so
// the two must change together.
const char *const kBarName = "purchaseMessageBar";

} // namespace

PurchaseMessageBar::PurchaseMessageBar(QWidget *window, const QString &text, int visibleMs) : QFrame(window)
{
    setObjectName(QString::fromLatin1(kBarName));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("#purchaseMessageBar { background: #f57c00; border-radius: 6px; }"
                                 "QLabel { color: white; }"
                                 "QPushButton { color: white; background: transparent; border: none; font-weight: bold; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    // Clicking Dismiss leaves the keyboard focus in the field being edited.
    m_dismiss->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, &QWidget::close);
    QTimer::singleShot(visibleMs, this, &QWidget::close);
    window->installEventFilter(this);
    place();
    // Qualified because the static show of this class hides the inherited one.
    QWidget::show();
    raise();
}

PurchaseMessageBar *PurchaseMessageBar::show(QWidget *context, const QString &text, int visibleMs)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    hideAll(context);
    // The window owns the bar, and the pointer dangles once the bar has closed and been deleted.
    return new PurchaseMessageBar(window, text, visibleMs);
}

PurchaseMessageBar *PurchaseMessageBar::current(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    for (auto *bar : window->findChildren<PurchaseMessageBar *>(QString::fromLatin1(kBarName), Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            return bar;
    return nullptr;
}

void PurchaseMessageBar::hideAll(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    for (auto *bar : window->findChildren<PurchaseMessageBar *>(QString::fromLatin1(kBarName), Qt::FindDirectChildrenOnly))
        bar->close();
    if (FlashBar *flash = FlashBar::current(window))
        flash->hide();
}

QString PurchaseMessageBar::text() const
{
    return m_label->text();
}

bool PurchaseMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void PurchaseMessageBar::place()
{
    QWidget *window = parentWidget();
    const int width = qMin(window->width() - 40, 720);
    // A 1000 wide window gives 720, 500 gives 460 and 200 gives 200. The width is fixed before
    // adjustSize so that the height fits the wrapped text.
    setFixedWidth(qMax(200, width));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}
