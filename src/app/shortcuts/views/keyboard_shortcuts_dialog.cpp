/*
 * Shows a list of shortcuts in a popup with an OK button, or a single notice when the list is
 * empty. The base class is built first with empty widgets for body and actions, and the
 * constructor then lays the rows and the button into them. Descriptions use a label that wraps its
 * text again whenever its size or font changes. The static show opens the popup without blocking
 * and ties its deletion to its closing, while tooltipMessage writes the same entries as plain
 * text.
 */
#include "shortcuts/views/keyboard_shortcuts_dialog.h"

#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"
#include "widgets/text/text_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// The popup's border and body padding around the body, left and right.
constexpr int kPopupChrome = 28;
// Vertical distance between rows; kGap is the one between the two columns.
constexpr int kRowSpacing = 8;

// A description cut to at most a few lines, the last one ending in an
// ellipsis when the text is longer; the full text stays the tooltip.
class DescriptionLabel : public QLabel {
public:
    DescriptionLabel(const QString &fullText, int maxLines, int preferredWidth, QWidget *parent)
        : QLabel(parent), m_full(fullText), m_maxLines(maxLines), m_preferredWidth(preferredWidth)
    {
        setTextFormat(Qt::PlainText);
        // refresh() puts the line breaks in itself. A second wrapping by QLabel could take the
        // text past m_maxLines.
        setWordWrap(false);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Screen readers get the whole text even when the label shows a cut one.
        setAccessibleName(fullText);
        refresh();
    }

    bool hasHeightForWidth() const override { return true; }
    // Counts the lines the text would take at this width, without changing the label. An empty
    // text still counts as one line. Two lines at a spacing of 17 with no margins give 34.
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        const int lines = qMax<qsizetype>(1, linesFor(width - m.left() - m.right()).size());
        return lines * fontMetrics().lineSpacing() + m.top() + m.bottom();
    }
    // The width the column is meant to have, so a list of long texts does
    // not ask for more than the dialog's body.
    QSize sizeHint() const override { return {m_preferredWidth, heightForWidth(m_preferredWidth)}; }
    // Room for an ellipsis and two pixels. QLabel's own hint would follow the text shown at the
    // moment, and the column could not shrink below it.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QChar(0x2026)) + 2, fontMetrics().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refresh();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The font decides how many words fit on a line and how tall each line is, so both the
        // text and the height given to the layout have to be renewed.
        if (event->type() == QEvent::FontChange) {
            refresh();
            updateGeometry();
        }
    }

private:
    QStringList linesFor(int width) const { return TextWidget::wrapLines(m_full, font(), width, m_maxLines); }
    void refresh()
    {
        const QString shown = linesFor(contentsRect().width()).join(QLatin1Char('\n'));
        // Setting a text can make the layout run and resize the label, which calls refresh()
        // again. Skipping an unchanged text lets that come to rest.
        if (shown != text())
            setText(shown);
        // A closing ellipsis is taken as the sign of a cut, so a short text that ends in one by
        // itself gets the tooltip too.
        setToolTip(shown.endsWith(QChar(0x2026)) ? m_full : QString());
    }

    QString m_full;
    int m_maxLines;
    int m_preferredWidth;
};

// The families are tried in order; the style hint and fixed pitch steer the choice when none of
// them is installed.
QFont keysFont()
{
    QFont font = TextStyle{Qt::black, Responsive::f(4), 700}.font();
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

CommonPopupDialog::Params popupParams(QWidget *okRow)
{
    CommonPopupDialog::Params params;
    params.title = QStringLiteral("Keyboard Shortcuts");
    // An empty body, because the base is constructed before m_shortcuts is set. The constructor
    // adds the rows afterwards.
    params.contentBuilder = [] { return new QWidget; };
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    // 500 for the body plus 28 for the frame gives 528.
    params.maxWidth = KeyboardShortcutsDialog::kBodyWidth + kPopupChrome;
    params.widthFactor = 0.9;
    params.showActions = true;
    params.actions = okRow;
    return params;
}
} // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(QWidget *context, QList<QVariantMap> shortcuts)
    : CommonPopupDialog(context, popupParams(new QWidget)), m_shortcuts(std::move(shortcuts))
{
    setVeilColor(QColor(0, 0, 0, 138));
    setDismissOnOutsideClick(true);

    QWidget *list = body();
    list->setObjectName(QStringLiteral("keyboardShortcutsList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowSpacing);
    const TextStyle descriptionStyle{Qt::black, 14, 400};
    if (m_shortcuts.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("No shortcuts configured"), list);
        m_empty->setObjectName(QStringLiteral("keyboardShortcutsEmpty"));
        m_empty->setTextFormat(Qt::PlainText);
        descriptionStyle.applyTo(m_empty);
        column->addWidget(m_empty);
    }
    const QFont keys = keysFont();
    // 500 - 140 - 16 = 344, the width left for the description beside the keys and the gap.
    const int descriptionWidth = qRound(kBodyWidth - kKeysWidth) - kGap;
    for (const QVariantMap &entry : std::as_const(m_shortcuts)) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kGap);
        // An entry without "keys" gives an empty label instead of being skipped, so the key and
        // description lists keep the same indexes as m_shortcuts.
        auto *keyLabel = new ElidedLabel(entry.value(QStringLiteral("keys")).toString(), list);
        keyLabel->setObjectName(QStringLiteral("keyboardShortcutKeys"));
        keyLabel->setTextFormat(Qt::PlainText);
        keyLabel->setFont(keys);
        keyLabel->setFixedWidth(qRound(kKeysWidth));
        row->addWidget(keyLabel, 0, Qt::AlignTop);
        auto *description = new DescriptionLabel(entry.value(QStringLiteral("description")).toString(),
                                                 kDescriptionLines, descriptionWidth, list);
        description->setObjectName(QStringLiteral("keyboardShortcutDescription"));
        descriptionStyle.applyTo(description);
        row->addWidget(description, 1);
        column->addLayout(row);
        m_keys.append(keyLabel);
        m_descriptions.append(description);
    }
    column->addStretch(1);

    // The widget that popupParams() received as its actions row; it gets its layout here.
    QWidget *okRow = actionsRow();
    auto *buttons = new QHBoxLayout(okRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    const QSizeF area = Responsive::windowSize(context);
    m_ok = new FocusableButton(area.width(), area.height(), QColor(AppColors::teal), [this] { accept(); },
                               QStringLiteral("OK"), false, okRow);
    m_ok->setObjectName(QStringLiteral("keyboardShortcutsOk"));
    m_ok->setMinimumWidth(96);
    buttons->addWidget(m_ok);
    // Recorded now, so the popup does not give its own card the focus on opening.
    m_ok->setFocus();
}

// Asks for the focus again at each showing, before the base handler runs, in case it has moved
// away from the button since construction.
void KeyboardShortcutsDialog::showEvent(QShowEvent *event)
{
    if (m_ok && !m_ok->hasFocus())
        m_ok->setFocus();
    CommonPopupDialog::showEvent(event);
}

// Accepting and rejecting both emit finished, so either way of closing deletes the dialog. The
// returned pointer then turns null, and a caller that keeps it must test it before use.
QPointer<KeyboardShortcutsDialog> KeyboardShortcutsDialog::show(QWidget *context, QList<QVariantMap> shortcuts)
{
    auto *dialog = new KeyboardShortcutsDialog(context, std::move(shortcuts));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

QString KeyboardShortcutsDialog::tooltipMessage(const QList<QVariantMap> &shortcuts)
{
    if (shortcuts.isEmpty())
        return QStringLiteral("No shortcuts configured");
    QString text = QStringLiteral("Keyboard Shortcuts:\n");
    // Each entry ends in a line break, the last one included. An entry with keys "F2" and
    // description "Search" gives "• F2: Search".
    for (const QVariantMap &shortcut : shortcuts)
        text += QStringLiteral("• ") + shortcut.value(QStringLiteral("keys")).toString() + QStringLiteral(": ")
                + shortcut.value(QStringLiteral("description")).toString() + QLatin1Char('\n');
    return text;
}
