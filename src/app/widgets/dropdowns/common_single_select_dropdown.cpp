/*
 * Shows a single choice as an optional title beside a box that holds a hand-painted combo box. The
 * box draws fill and border from the owner's options, and the combo box on top of it draws the
 * texts and the arrow. A pick from the menu arrives as the combo box's activated signal and is
 * passed to entryChosen(), while setEntries() replaces the menu without any signal. The focus lies
 * on the combo box, so the owner filters its focus events to repaint the border around it.
 */
#include "widgets/dropdowns/common_single_select_dropdown.h"

#include "widgets/app_icons.h"
#include "widgets/responsive.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStylePainter>

namespace {
constexpr int kContentInsetLeft = 3;
constexpr int kArrowSize = 24;
const QColor kTitleGrey(0xFF7F7F7F);
const QColor kErrorRed(AppColors::red);
} // namespace

// ---- DropdownComboBox ----

DropdownComboBox::DropdownComboBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("dropdownComboBox"));
    setFocusPolicy(Qt::StrongFocus);
    setFrame(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    // Size 0 means no size of its own; paintEvent() then uses the entry's size.
    m_hintStyle = TextStyle{kTitleGrey, 0, 400};
}

void DropdownComboBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    // The new policy only stops focus from arriving, so focus already held has to be given up
    // here.
    if (readOnly && hasFocus())
        clearFocus();
    update();
}

void DropdownComboBox::setHint(const QString &text, const TextStyle &style)
{
    m_hint = text;
    m_hintStyle = style;
    update();
}

void DropdownComboBox::setCaption(const QString &text, const TextStyle &style)
{
    m_caption = text;
    m_captionStyle = style;
    update();
}

void DropdownComboBox::setFill(const std::optional<QColor> &color)
{
    m_fill = color;
    update();
}

void DropdownComboBox::setEntryStyle(const TextStyle &style)
{
    m_entryStyle = style;
    // Painting uses m_entryStyle, but the size hints read the widget's font and the menu uses its
    // view's font, so all three are set together.
    setFont(style.font());
    if (view())
        view()->setFont(style.font());
    update();
}

// The caption is not part of the result: with neither a choice nor a hint it is empty, even though
// paintEvent() then draws the caption in the entry's place.
QString DropdownComboBox::shownText() const
{
    return currentIndex() >= 0 ? currentText() : m_hint;
}

void DropdownComboBox::showPopup()
{
    // Guards calls from code too, not just clicks and keys.
    if (m_readOnly)
        return;
    QComboBox::showPopup();
}

// The width depends on the font and not on the entries, so long labels are elided instead of
// widening the field. An average character of 7 gives 7 * 8 + 24 + 3 = 83.
QSize DropdownComboBox::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.averageCharWidth() * 8 + kArrowSize + kContentInsetLeft, fm.height() + 8);
}

QSize DropdownComboBox::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(kArrowSize + kContentInsetLeft + fm.averageCharWidth() * 2, fm.height() + 2);
}

void DropdownComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fill)
        p.fillRect(rect(), *m_fill);

    const QRect content = rect().adjusted(kContentInsetLeft, 0, -kArrowSize, 0);
    const bool hasChoice = currentIndex() >= 0;
    QRect textRect = content;
    // The caption floats only if a choice or a hint is shown below it. Otherwise it is drawn
    // further down, in full size, as the entry itself.
    if (!m_caption.isEmpty() && (hasChoice || !m_hint.isEmpty())) {
        // Floating label above the entry.
        TextStyle small = m_captionStyle;
        // A caption of size 16 floats at 12. Without a size of its own it takes three quarters of
        // the entry's.
        small.size = (small.size > 0 ? small.size : m_entryStyle.size) * 0.75;
        p.setFont(small.font());
        p.setPen(small.color);
        const int captionHeight = QFontMetrics(small.font()).height();
        p.drawText(QRect(content.left(), 1, content.width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   m_caption);
        // Moves only the upper edge, so the entry is centred in the room left under the caption.
        textRect.setTop(captionHeight);
    }
    QString text;
    TextStyle style = m_entryStyle;
    // The first one present wins: choice, hint, caption. If there is none, the text stays empty.
    if (hasChoice) {
        text = currentText();
    } else if (!m_hint.isEmpty()) {
        text = m_hint;
        style = m_hintStyle;
        if (style.size <= 0)
            style.size = m_entryStyle.size;
    } else if (!m_caption.isEmpty()) {
        text = m_caption;
        style = m_captionStyle;
        if (style.size <= 0)
            style.size = m_entryStyle.size;
    }
    p.setFont(style.font());
    p.setPen(style.color);
    const QFontMetrics fm(style.font());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, textRect.width()));

    const QPixmap arrow = AppIcons::pixmap(AppIcons::Kind::ArrowDropDown, kArrowSize, Qt::black, devicePixelRatioF());
    p.drawPixmap(QPoint(width() - kArrowSize, (height() - kArrowSize) / 2), arrow);
}

void DropdownComboBox::keyPressEvent(QKeyEvent *event)
{
    if (m_readOnly) {
        // An ignored event goes on to the parent widget, so a read-only field does not swallow
        // keys; mousePressEvent() does the same for clicks.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DropdownComboBox::mousePressEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    QComboBox::mousePressEvent(event);
}

// The base class is not called, and the ignored event passes to the parent, which can scroll.
void DropdownComboBox::wheelEvent(QWheelEvent *event)
{
    // A choice is made from the menu only; scrolling the page over a form
    // must not change it.
    event->ignore();
}

// ---- the box with its border ----

class SingleSelectDropdownBase::Box : public QWidget {
public:
    explicit Box(SingleSelectDropdownBase *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool boxed = m_owner->options().isBoxed;
        if (m_owner->options().fillColor) {
            p.setPen(Qt::NoPen);
            p.setBrush(*m_owner->options().fillColor);
            if (boxed)
                p.drawRoundedRect(QRectF(rect()), 5, 5);
            else
                p.drawRect(rect());
        }
        const double width = m_owner->currentBorderWidth();
        // Has to return here, because Qt draws a pen of width 0 as a one-pixel line and not as
        // nothing.
        if (width <= 0)
            return;
        QPen pen(m_owner->currentBorderColor(), width);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen so that the stroke is not cut off at the edge: a width of 1.5
        // gives 0.75.
        const QRectF r = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        if (boxed)
            p.drawRoundedRect(r, 5, 5);
        else
            p.drawLine(QPointF(0, r.bottom()), QPointF(rect().width(), r.bottom()));
    }

private:
    SingleSelectDropdownBase *m_owner;
};

// ---- SingleSelectDropdownBase ----

SingleSelectDropdownBase::SingleSelectDropdownBase(SingleSelectOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_options.title) {
        m_title = new QLabel(*m_options.title, this);
        m_title->setObjectName(QStringLiteral("dropdownTitle"));
        TextStyle{kTitleGrey, 16, 400}.applyTo(m_title);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_title->setContentsMargins(0, 10, 0, 0);
        row->addWidget(m_title);
    }
    m_box = new Box(this);
    auto *inner = new QHBoxLayout(m_box);
    // The combo box sits inside the border, which the box draws.
    const int inset = m_options.isBoxed ? 2 : 0;
    // The combo box lies on top of the box and would paint over the border. The 2 pixels match the
    // widest border, and an underlined box needs them only at the bottom.
    inner->setContentsMargins(inset, inset, inset, m_options.isBoxed || m_options.isUnderlined ? 2 : 0);
    m_combo = new DropdownComboBox(m_box);
    inner->addWidget(m_combo);
    // The box fills the row only when it has neither a fixed width nor a title; otherwise the
    // stretch at the end keeps both at the start.
    const bool stretches = !m_options.width && !m_title;
    row->addWidget(m_box, stretches ? 1 : 0);
    if (!stretches)
        row->addStretch(1);

    // Comes before hint and caption, whose default styles borrow its size.
    const TextStyle entry = Styles::getBodyStyleResponsive(Responsive::f(3.5));
    m_combo->setEntryStyle(entry);
    if (m_options.hintText)
        m_combo->setHint(*m_options.hintText, m_options.hintStyle.value_or(TextStyle{kTitleGrey, entry.size, 400}));
    if (m_options.labelText)
        m_combo->setCaption(*m_options.labelText, m_options.labelStyle.value_or(TextStyle{kTitleGrey, entry.size, 400}));
    m_combo->setReadOnly(m_options.readOnly);
    m_combo->installEventFilter(this);
    // activated reports picks by the user, even of the entry already current, and stays silent
    // when code sets the index.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (!m_options.readOnly)
            entryChosen(index);
    });
    applySizes();
}

void SingleSelectDropdownBase::setEntries(const QStringList &labels, int currentIndex)
{
    // clear() and addItems() shift the current index by themselves, and listeners must not take
    // that for a change.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->addItems(labels);
    // Comes last, because filling an empty combo box makes its first entry current. An index of -1
    // means no choice, so the hint or caption shows.
    m_combo->setCurrentIndex(currentIndex);
    m_combo->update();
}

void SingleSelectDropdownBase::setHasError(bool hasError)
{
    m_options.hasError = hasError;
    m_box->update();
}

void SingleSelectDropdownBase::setReadOnly(bool readOnly)
{
    // Both copies must agree: this one guards entryChosen(), the combo box's own one blocks input.
    m_options.readOnly = readOnly;
    m_combo->setReadOnly(readOnly);
    m_box->update();
}

bool SingleSelectDropdownBase::hasVisibleFocus() const
{
    return m_combo->hasFocus();
}

QColor SingleSelectDropdownBase::currentBorderColor() const
{
    // An error hides the focus colour, but the width still grows to 2 with focus.
    if (m_options.hasError)
        return kErrorRed;
    if (hasVisibleFocus())
        return m_options.focusedBorderColor.value_or(m_options.borderColor);
    return m_options.borderColor;
}

double SingleSelectDropdownBase::currentBorderWidth() const
{
    // Box::paintEvent() takes 0 as no border at all.
    if (!m_options.isBoxed && !m_options.isUnderlined)
        return 0;
    if (hasVisibleFocus())
        return 2;
    return m_options.hasError ? 1.5 : 1;
}

bool SingleSelectDropdownBase::eventFilter(QObject *watched, QEvent *event)
{
    // The box gets no focus events of its own. update() only schedules the repaint, so the border
    // is drawn after the focus has changed.
    if (watched == m_combo && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_box->update();
    return QWidget::eventFilter(watched, event);
}

void SingleSelectDropdownBase::showEvent(QShowEvent *event)
{
    applySizes();
    QWidget::showEvent(event);
}

// Sizes that are not given follow the window: 1000 by 800 makes the box 40 high, and with a title
// 120 wide beside a title of 80. It runs again on each show, when the window may differ from the
// one at construction.
void SingleSelectDropdownBase::applySizes()
{
    const QSizeF window = Responsive::windowSize(this);
    const int height = qRound(m_options.height.value_or(window.height() * 0.05));
    m_box->setFixedHeight(height);
    if (m_options.width) {
        m_box->setFixedWidth(qRound(*m_options.width));
    } else if (m_title) {
        m_box->setFixedWidth(qRound(window.width() * 0.12));
    } else {
        // With neither width nor title the limits are lifted, so the layout can stretch the box
        // across the row.
        m_box->setMinimumWidth(0);
        m_box->setMaximumWidth(QWIDGETSIZE_MAX);
        m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (m_title)
        m_title->setFixedSize(qRound(m_options.labelWidth.value_or(window.width() * 0.08)), height);
}
