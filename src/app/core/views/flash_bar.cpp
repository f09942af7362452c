/*
 * Shows a short message over a window and removes it after a delay. The three public functions
 * differ only in the kind they pass to show(), which picks a window, retires the bar already there
 * and creates the new one as a child of that window. From then on the bar looks after itself: its
 * timer or Close button deletes it, and an event filter on the window keeps it in place on resize.
 */
#include "core/views/flash_bar.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// The QPointer turns null by itself when the window is destroyed, so fallback() does not return a
// dangling pointer.
QPointer<QWidget> &fallbackWindow()
{
    static QPointer<QWidget> w;
    return w;
}

// Tries the caller's widget while it is mounted, then the fallback window, then the navigator's.
QWidget *chooseWindow(QWidget *context)
{
    if (context && GlobalKeyService::isMounted(QPointer<QWidget>(context)))
        return context->window();
    if (QWidget *fb = FlashBar::fallback())
        return fb->window();
    if (Navigator *n = GlobalKeyService::navigator())
        return n->window();
    return nullptr;
}

void show(QWidget *context, const QString &text, FlashBar::Kind kind)
{
    QWidget *window = chooseWindow(context);
    if (!window) {
        Logger::writeLog(QStringLiteral("FlashBar: No valid context available to show message: ") + text);
        return;
    }
    try {
        if (FlashBar *old = FlashBar::current(window)) {
            // deleteLater() acts only once control is back in the event loop; hiding first takes
            // the old bar off the screen now and makes current() skip it.
            old->hide();
            old->deleteLater();
        }
        auto *bar = new FlashBar(window, kind, text);
        bar->show();
        bar->raise();
    } catch (const std::exception &e) {
        const QString what = kind == FlashBar::Kind::Warning   ? QStringLiteral("warning")
                             : kind == FlashBar::Kind::Success ? QStringLiteral("success")
                                                               : QStringLiteral("plain");
        Logger::writeLog(QStringLiteral("FlashBar: Error showing ") + what + QStringLiteral(" message: ")
                         + QString::fromUtf8(e.what()));
    }
}
} // namespace

void showWarningFlashBar(QWidget *context, const QString &text)
{
    show(context, text, FlashBar::Kind::Warning);
}

void showSuccessFlashBar(QWidget *context, const QString &text)
{
    show(context, text, FlashBar::Kind::Success);
}

void showPlainFlashBar(QWidget *context, const QString &text)
{
    show(context, text, FlashBar::Kind::Plain);
}

FlashBar::FlashBar(QWidget *window, Kind kind, const QString &text) : QWidget(window), m_kind(kind)
{
    setObjectName(QStringLiteral("FlashBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Red for warnings, green shade 600 for successes, the usual dark snack bar for notes.
    const char *background = kind == Kind::Warning ? "#F44336" : kind == Kind::Success ? "#43A047" : "#323232";
    setStyleSheet(QStringLiteral("#FlashBar { background: %1; border-radius: 6px; }").arg(QLatin1String(background)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 12, 10);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText); // server text is shown as it is, never as markup
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: white;"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
    // A text of 200 characters gets no button, one of 201 does.
    if (text.size() > kCloseActionAbove) {
        m_close = new QPushButton(QStringLiteral("Close"), this);
        m_close->setFlat(true);
        m_close->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
        // The click comes from a child of the bar, so the bar must outlive the signal;
        // deleteLater() puts the deletion off until then.
        connect(m_close, &QPushButton::clicked, this, [this] {
            hide();
            deleteLater();
        });
        layout->addWidget(m_close);
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    m_timer->start(kVisibleMs);
    window->installEventFilter(this);
    place();
}

QString FlashBar::text() const
{
    return m_label->text();
}

bool FlashBar::hasCloseAction() const
{
    return m_close != nullptr;
}

FlashBar *FlashBar::current(QWidget *window)
{
    if (!window)
        return nullptr;
    // isHidden() is the bar's own flag, so a bar shown in a window that is itself not visible
    // still counts.
    for (FlashBar *bar : window->findChildren<FlashBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            return bar;
    return nullptr;
}

void FlashBar::setFallback(QWidget *window)
{
    fallbackWindow() = window;
}

QWidget *FlashBar::fallback()
{
    return fallbackWindow().data();
}

bool FlashBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void FlashBar::place()
{
    QWidget *w = parentWidget();
    // The width is the window's less 48, kept between 200 and 900: a window 800 wide gives a bar
    // of 752 at x = 24, one 1200 wide a bar of 900 at x = 150.
    const int width = std::min(std::max(w->width() - 48, 200), 900);
    setFixedWidth(width);
    // The fixed width must come first, as the wrapped label's height depends on it and the move
    // below uses that height.
    adjustSize();
    move((w->width() - width) / 2, std::max(0, w->height() - height() - 24));
}
