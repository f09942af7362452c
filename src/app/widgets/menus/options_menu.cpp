/*
 * Draws a column of text entries that act as buttons and lets the keyboard move between them. Each
 * entry wraps and paints its own text, and the menu passes its click on as entryChosen with the
 * entry's position. The menu also filters its entries' key events, so arrows move the focus and
 * Escape becomes closeRequested before an entry sees them. Closing is left to whoever receives the
 * signals.
 */
#include "widgets/menus/options_menu.h"

#include "widgets/buttons/enter_press.h"
#include "widgets/styles.h"
#include "widgets/text/text_widget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kMaxLines = 2;

TextStyle entryStyle()
{
    TextStyle style;
    style.color = QColor(AppColors::darkGreen);
    style.size = 14;
    return style;
}

} // namespace

OptionsMenuEntry::OptionsMenuEntry(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setToolTip(text);
    setFont(entryStyle().font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QStringList OptionsMenuEntry::shownLines() const
{
    return TextWidget::wrapLines(text(), font(), std::max(1, width()), kMaxLines);
}

// Adds 2 to the height of the text: with a line spacing of 17, one line gives 19 and two give 36.
// If wrapping yields no lines, one is still counted.
int OptionsMenuEntry::heightForWidth(int width) const
{
    const qsizetype lines = TextWidget::wrapLines(text(), font(), std::max(1, width), kMaxLines).size();
    return int(std::max<qsizetype>(1, lines)) * QFontMetrics(font()).lineSpacing() + 2;
}

QSize OptionsMenuEntry::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.lineSpacing() + 2};
}

QSize OptionsMenuEntry::minimumSizeHint() const
{
    return {QFontMetrics(font()).averageCharWidth() * 4, QFontMetrics(font()).lineSpacing() + 2};
}

void OptionsMenuEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont shown = font();
    // The underline is the only mark of focus, as no frame is painted here.
    shown.setUnderline(hasFocus());
    painter.setFont(shown);
    painter.setPen(entryStyle().color);
    const QFontMetrics metrics(shown);
    const QStringList lines = shownLines();
    const int block = int(lines.size()) * metrics.lineSpacing();
    // Centres the lines vertically but never starts above the top edge, so an entry that is too
    // low cuts off the bottom instead.
    int y = std::max(0, (height() - block) / 2);
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void OptionsMenuEntry::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnPlainEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

OptionsMenu::OptionsMenu(const QList<Entry> &entries, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const Entry &e : entries) {
        auto *entry = new OptionsMenuEntry(e.label, this);
        entry->setObjectName(e.objectName);
        entry->installEventFilter(this);
        // Read before the append, so it equals the entry's position in the list passed in.
        const int index = int(m_entries.size());
        connect(entry, &QAbstractButton::clicked, this, [this, index] { emit entryChosen(index); });
        column->addWidget(entry);
        m_entries.append(entry);
    }
    column->addStretch(1);
}

void OptionsMenu::focusFirstEntry()
{
    if (!m_entries.isEmpty())
        m_entries.first()->setFocus(Qt::TabFocusReason);
}

void OptionsMenu::moveFocus(int step)
{
    const qsizetype count = m_entries.size();
    if (count == 0)
        return;
    const auto at = std::find_if(m_entries.cbegin(), m_entries.cend(), [](const OptionsMenuEntry *e) { return e->hasFocus(); });
    // Adding count below keeps the sum from going negative. With three entries, Up from the first
    // gives (0 - 1 + 3) % 3 = 2, the last. Without focus, Down starts from -1 and reaches entry 0,
    // while Up starts from 0 and reaches the last.
    const qsizetype from = at == m_entries.cend() ? (step > 0 ? -1 : 0) : at - m_entries.cbegin();
    m_entries.at((from + step + count) % count)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool OptionsMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_entries.contains(qobject_cast<OptionsMenuEntry *>(watched))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys can carry KeypadModifier, on macOS for one, so it counts as unmodified;
        // combinations with Shift or Ctrl pass through.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
                moveFocus(1);
                return true;
            case Qt::Key_Up:
                moveFocus(-1);
                return true;
            case Qt::Key_Escape:
                emit closeRequested();
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
