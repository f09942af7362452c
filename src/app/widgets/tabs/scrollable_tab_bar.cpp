/*
 * Shows a row of equally wide tabs in a horizontal scroll area with an arrow button at each end. A
 * tab reports a click or key through activated; setCurrentIndex then moves the selection and emits
 * currentChanged, which drives any bound pages. Arrow buttons, wheel and keyboard all scroll
 * through the one horizontal scroll bar, whose value change updates the arrows. Tab widths follow
 * the window, which the bar starts watching when it is shown.
 */
#include "widgets/tabs/scrollable_tab_bar.h"

#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
// Measuring, eliding and painting must share this font, or the text would not fit the rectangle
// worked out for it.
QFont tabFont()
{
    return TextStyle{Qt::black, ScrollableTab::kTextSize, 400}.font();
}
} // namespace

ScrollableTab::ScrollableTab(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setAccessibleName(text);
    // The tooltip gives the full text when the painted one is elided.
    setToolTip(text);
}

void ScrollableTab::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QColor ScrollableTab::labelColor() const
{
    return QColor(m_selected ? AppColors::lightBrown : AppColors::brown);
}

QRectF ScrollableTab::textRect() const
{
    const QFontMetricsF fm(tabFont());
    const double textWidth = fm.horizontalAdvance(m_text);
    // The 8 pixels are a margin of 4 on each side: when the text is too long, used equals room and
    // the start below comes to exactly 4. In a very narrow tab the room is 0 rather than negative.
    const double room = qMax(0.0, width() - 8.0 - kIconSize - kIconGap);
    const double used = qMin(textWidth, room);
    // Icon and text centred together, as a tab centres its content.
    const double start = qMax(4.0, (width() - (kIconSize + kIconGap + used)) / 2.0);
    // The indicator's height is left out whether or not the tab is selected, so the text does not
    // jump when the selection changes.
    return {start + kIconSize + kIconGap, 0, used, double(height() - kIndicator)};
}

QString ScrollableTab::shownText() const
{
    const QFontMetricsF fm(tabFont());
    // The extra half pixel keeps a text that fits exactly from being elided over a rounding
    // difference.
    return fm.elidedText(m_text, Qt::ElideRight, textRect().width() + 0.5);
}

void ScrollableTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // This faint tint is the sign of keyboard focus, which is why both focus events ask for a
    // repaint.
    if (hasFocus())
        p.fillRect(rect(), QColor(0, 0, 0, 20));
    const QRectF tr = textRect();
    const QColor color = labelColor();
    const QPixmap icon = AppIcons::pixmap(AppIcons::Kind::Truck, kIconSize, color, devicePixelRatioF());
    p.drawPixmap(QPointF(tr.left() - kIconGap - kIconSize, (tr.height() - kIconSize) / 2.0), icon);
    p.setFont(tabFont());
    p.setPen(color);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, shownText());
    if (m_selected)
        p.fillRect(QRectF(0, height() - kIndicator, width(), kIndicator), QColor(AppColors::orange));
}

void ScrollableTab::mouseReleaseEvent(QMouseEvent *event)
{
    // The tab is activated on release and only inside its own area, so dragging off the tab before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT activated();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ScrollableTab::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a held key are left out, so one press activates the tab once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && !event->isAutoRepeat()) {
        event->accept();
        Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScrollableTab::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ScrollableTab::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

ScrollableTabBar::ScrollableTabBar(const QStringList &tabs, QWidget *parent) : QWidget(parent), m_texts(tabs)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const QColor arrowGrey(0x9E, 0x9E, 0x9E);
    auto makeArrow = [&](AppIcons::Kind kind, const QString &name, int direction) {
        auto *arrow = new QToolButton(this);
        arrow->setObjectName(name);
        arrow->setIcon(AppIcons::icon(kind, arrowGrey));
        arrow->setIconSize(QSize(24, 24));
        arrow->setFixedSize(48, 48);
        arrow->setAutoRaise(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setCursor(Qt::PointingHandCursor);
        arrow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        arrow->hide();
        connect(arrow, &QToolButton::clicked, this, [this, direction] { scrollByAnimated(direction * kArrowStep); });
        return arrow;
    };
    m_left = makeArrow(AppIcons::Kind::ArrowBack, QStringLiteral("scrollLeft"), -1);
    m_right = makeArrow(AppIcons::Kind::ArrowForward, QStringLiteral("scrollRight"), 1);

    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    // The scroll bars are hidden but still keep range and value; the horizontal one holds the
    // strip's offset.
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own width instead of being fitted to the viewport; that excess width
    // is what there is to scroll.
    m_strip->setWidgetResizable(false);
    m_strip->viewport()->installEventFilter(this);
    m_strip->setFixedHeight(ScrollableTab::kHeight);
    m_strip->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *tabRow = new QHBoxLayout(m_content);
    tabRow->setContentsMargins(kLeadingGap, 0, 0, 0);
    tabRow->setSpacing(0);
    for (int i = 0; i < tabs.size(); ++i) {
        auto *tab = new ScrollableTab(tabs.at(i), m_content);
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        // The filter sees a tab's keys before the tab does and takes Left and Right from them.
        tab->installEventFilter(this);
        connect(tab, &ScrollableTab::activated, this, [this, i] { setCurrentIndex(i); });
        tabRow->addWidget(tab);
        m_tabs.append(tab);
    }
    m_strip->setWidget(m_content);

    row->addWidget(m_left);
    row->addWidget(m_strip, 1);
    row->addWidget(m_right);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kArrowMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { scrollController()->setValue(v.toInt()); });
    // The arrows follow changes of the offset only, as a scroll listener would.
    connect(scrollController(), &QScrollBar::valueChanged, this, &ScrollableTabBar::updateArrows);

    setFixedHeight(48);
    // Nothing outside can be connected yet, so this first currentChanged reaches no pages; bindTo
    // passes the index on itself.
    if (!tabs.isEmpty())
        setCurrentIndex(0);
    // The bar may not be in its final window yet, so showEvent works the widths out again.
    updateTabWidths();
}

QScrollBar *ScrollableTabBar::scrollController() const
{
    return m_strip->horizontalScrollBar();
}

ScrollableTab *ScrollableTabBar::tabAt(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}

void ScrollableTabBar::setCurrentIndex(int index)
{
    // Returning on an unchanged index ends the round trip between bar and bound pages. Choosing
    // tab 2 sets m_current and emits, the pages switch and report 2 back, and that call stops
    // here. This needs m_current to be set before the signal goes out.
    if (index < 0 || index >= m_tabs.size() || index == m_current)
        return;
    if (ScrollableTab *old = tabAt(m_current))
        old->setSelected(false);
    m_current = index;
    m_tabs.at(index)->setSelected(true);
    Q_EMIT currentChanged(index);
}

void ScrollableTabBar::bindTo(QStackedWidget *pages)
{
    if (!pages)
        return;
    // Connected both ways, so a page changed elsewhere also moves the selected tab.
    connect(this, &ScrollableTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    connect(pages, &QStackedWidget::currentChanged, this, &ScrollableTabBar::setCurrentIndex);
    if (m_current >= 0)
        pages->setCurrentIndex(m_current);
}

void ScrollableTabBar::bindTo(QTabWidget *pages)
{
    if (!pages)
        return;
    connect(this, &ScrollableTabBar::currentChanged, pages, &QTabWidget::setCurrentIndex);
    connect(pages, &QTabWidget::currentChanged, this, &ScrollableTabBar::setCurrentIndex);
    if (m_current >= 0)
        pages->setCurrentIndex(m_current);
}

int ScrollableTabBar::tabWidth() const
{
    const QSizeF window = Responsive::windowSize(this);
    return qMax(1, qRound(kTabWidthFactor * window.width()));
}

void ScrollableTabBar::updateTabWidths()
{
    const int w = tabWidth();
    for (ScrollableTab *tab : std::as_const(m_tabs))
        tab->setFixedWidth(w);
    // The scroll area does not resize the content, so without this the scroll range would still
    // match the old tab widths.
    m_content->adjustSize();
}

void ScrollableTabBar::scrollByAnimated(int delta)
{
    QScrollBar *bar = scrollController();
    const int from = bar->value();
    // The target is held within the range: with a maximum of 500, a step of 200 from 400 ends at
    // 500.
    const int to = qBound(bar->minimum(), from + delta, bar->maximum());
    // Stopped before the early return too, so an older run cannot carry on after a new request.
    // The new run starts from the offset reached so far.
    m_animation->stop();
    if (to == from)
        return;
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

bool ScrollableTabBar::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ScrollableTabBar::updateArrows()
{
    const QScrollBar *bar = scrollController();
    // When all tabs fit, minimum and maximum are equal and both arrows are hidden.
    const bool left = bar->value() > bar->minimum();
    const bool right = bar->value() < bar->maximum();
    m_showLeft = left;
    m_showRight = right;
    m_left->setVisible(left);
    m_right->setVisible(right);
}

void ScrollableTabBar::selectFromKeyboard(int index)
{
    // Left on the first tab asks for -1 and Right on the last for one past the end; both leave
    // selection and focus alone.
    if (index < 0 || index >= m_tabs.size())
        return;
    setCurrentIndex(index);
    m_tabs.at(index)->setFocus(Qt::TabFocusReason);
    // With margins of 0 the strip moves only as far as it takes to show the tab, and at once,
    // without the animation.
    m_strip->ensureWidgetVisible(m_tabs.at(index), 0, 0);
}

void ScrollableTabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *win = window();
    // The bar can be shown again in another window, so the filter moves from the old window to the
    // new one.
    if (win != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = win;
        if (win && win != this)
            win->installEventFilter(this);
    }
    updateTabWidths();
}

bool ScrollableTabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        // A vertical wheel turns the strip sideways, as a horizontal list does.
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel distances, as touchpads send them, are used as they are. Otherwise the angle
        // counts, where one wheel notch is 120: 120 × 50 / 120 moves the strip 50 pixels. The axis
        // with the larger movement wins.
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int delta = 0;
        if (!pixels.isNull())
            delta = qAbs(pixels.x()) > qAbs(pixels.y()) ? pixels.x() : pixels.y();
        else
            delta = (qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y()) * 50 / 120;
        if (delta != 0) {
            // A running animation would overwrite the wheel's offset at its next step.
            m_animation->stop();
            QScrollBar *bar = scrollController();
            // Turning the wheel up gives a positive delta and moves towards the first tab; the
            // scroll bar holds the value within its range.
            bar->setValue(bar->value() - delta);
        }
        // Taken even when nothing moved, so the scroll area does not handle the wheel a second
        // time.
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Resize) {
        updateTabWidths();
        // The window still has to handle its own resize.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        // For an object that is not a tab the cast gives null, which is not in the list, so the
        // index is -1.
        const int index = m_tabs.indexOf(qobject_cast<ScrollableTab *>(watched));
        if (index >= 0) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Left && key->modifiers() == Qt::NoModifier) {
                selectFromKeyboard(index - 1);
                return true;
            }
            if (key->key() == Qt::Key_Right && key->modifiers() == Qt::NoModifier) {
                selectFromKeyboard(index + 1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
