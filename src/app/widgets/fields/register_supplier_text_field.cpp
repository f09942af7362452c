/*
 * Builds a form row from a label, a one-line or multi-line editor and an error line that stays
 * hidden until validation fails. The constructor picks the editor once, and the other methods work
 * on whichever exists. Edits leave through textChanged, already cut to the character limit when
 * there is one. Validation runs when the caller asks for it, not on edits, so a displayed error
 * stays until the next validate call.
 */
#include "widgets/fields/register_supplier_text_field.h"

#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

RegisterSupplierTextField::RegisterSupplierTextField(const QString &label, const QString &hint,
                                                     FieldValidator validator, double labelWidth, double fieldWidth,
                                                     bool autofocus, bool charLimit, int maxLines, bool readOnly,
                                                     QWidget *parent)
    : QWidget(parent),
      m_labelText(label),
      m_validator(std::move(validator)),
      m_readOnly(readOnly),
      m_autofocus(autofocus),
      m_charLimit(charLimit)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *labelWidget = new QLabel(label, this);
    TextStyle{QColor(AppColors::grey), 16, 400}.applyTo(labelWidget);
    labelWidget->setFixedWidth(qMax(1, qRound(labelWidth)));

    auto *fieldBox = new QWidget(this);
    fieldBox->setFixedWidth(qMax(1, qRound(fieldWidth)));
    auto *fieldColumn = new QVBoxLayout(fieldBox);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(2);

    const QString look = readOnly
        ? QStringLiteral("border: none; padding: 0px; background: transparent; color: black;")
        : QStringLiteral("border: none; border-bottom: 1px solid black; padding: 0px; background: transparent;"
                         " color: black;");
    QPalette hintPalette;
    hintPalette.setColor(QPalette::PlaceholderText, QColor(AppColors::hintGrey));
    hintPalette.setColor(QPalette::Text, Qt::black);

    // Exactly one of m_line and m_multi is created, and text, setText and editor choose between
    // them by testing m_line. A maxLines of 0 or less also gives the single-line editor.
    if (maxLines <= 1) {
        m_line = new QLineEdit(fieldBox);
        m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(look));
        m_line->setPalette(hintPalette);
        if (!readOnly)
            m_line->setPlaceholderText(hint);
        // QLineEdit enforces the limit by itself. QPlainTextEdit has no such setting, so its
        // handler below trims the text.
        if (charLimit)
            m_line->setMaxLength(kCharLimit);
        m_line->setReadOnly(readOnly);
        m_line->setEnabled(!readOnly);
        connect(m_line, &QLineEdit::textChanged, this, &RegisterSupplierTextField::textChanged);
        fieldColumn->addWidget(m_line);
    } else {
        m_multi = new QPlainTextEdit(fieldBox);
        m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(look));
        m_multi->setPalette(hintPalette);
        // Without this, Tab would insert a tab character instead of moving to the next field.
        m_multi->setTabChangesFocus(true);
        if (!readOnly)
            m_multi->setPlaceholderText(hint);
        m_multi->setReadOnly(readOnly);
        m_multi->setEnabled(!readOnly);
        const QFontMetrics fm(m_multi->font());
        // Room for maxLines lines and 8 pixels more: with a line spacing of 20, three lines give
        // 68.
        m_multi->setFixedHeight(fm.lineSpacing() * maxLines + 8);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            QString now = m_multi->toPlainText();
            // Typing or pasting up to "12345" puts "1234" back into the editor, and listeners
            // receive the trimmed text.
            if (m_charLimit && now.size() > kCharLimit) {
                now.truncate(kCharLimit);
                // Unblocked, setPlainText would enter this handler again and textChanged would go
                // out twice. The cursor is then moved to the end because setPlainText leaves it at
                // the start.
                const QSignalBlocker block(m_multi);
                m_multi->setPlainText(now);
                m_multi->moveCursor(QTextCursor::End);
            }
            Q_EMIT textChanged(now);
        });
        fieldColumn->addWidget(m_multi);
    }

    m_error = new QLabel(fieldBox);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor(AppColors::darkRed))));
    m_error->setWordWrap(true);
    m_error->hide();
    fieldColumn->addWidget(m_error);

    // Space around each part, as a row spaced around its children.
    row->addStretch(1);
    row->addWidget(labelWidget, 0, Qt::AlignVCenter);
    row->addStretch(2);
    row->addWidget(fieldBox, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

QString RegisterSupplierTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void RegisterSupplierTextField::setText(const QString &text)
{
    // Cutting here leaves the multi-line handler nothing to trim. The limit counts UTF-16 units,
    // so a character stored as a surrogate pair uses two of the four.
    const QString limited = m_charLimit ? text.left(kCharLimit) : text;
    if (m_line)
        m_line->setText(limited);
    else
        m_multi->setPlainText(limited);
}

QWidget *RegisterSupplierTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

// Runs the validator on the current text, updates the error line and returns the message. A
// read-only field or an empty validator skips the check, which also clears an earlier error.
std::optional<QString> RegisterSupplierTextField::validate()
{
    std::optional<QString> error;
    if (!m_readOnly && m_validator)
        error = m_validator(text());
    m_error->setText(error.value_or(QString()));
    // Whether a message exists decides this, not its text: an empty message still counts as a
    // failure.
    m_error->setVisible(error.has_value());
    return error;
}

QString RegisterSupplierTextField::errorText() const
{
    // Tests isHidden rather than isVisible, so the message can be read even while the form itself
    // is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RegisterSupplierTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is asked for on the first show only. Showing the form again later does not pull the
    // focus away from where the user left it.
    if (m_autofocus && !m_focusAsked) {
        m_focusAsked = true;
        FocusHelper::requestFocusSafely(editor());
    }
}

// Creates the field on the heap. The parent owns it; without one the caller does, until a layout
// or parent takes it.
RegisterSupplierTextField *registerSupplierTextField(const QString &label, const QString &hint,
                                                     FieldValidator validator, double labelWidth, double fieldWidth,
                                                     bool autofocus, bool charLimit, int maxLines, bool readOnly,
                                                     QWidget *parent)
{
    return new RegisterSupplierTextField(label, hint, std::move(validator), labelWidth, fieldWidth, autofocus,
                                         charLimit, maxLines, readOnly, parent);
}
