/*
 * Lays out a label and a text field on one line, with an error line below that appears when
 * validation fails. Editing and read-only are independent states: setEditing changes the field's
 * look, while setReadOnly decides whether it accepts input. A caller switching between viewing and
 * editing therefore has to set both. Key presses reach eventFilter before the field, and
 * validation runs when validate is called.
 */
#include "widgets/fields/text_to_text_editing_widget.h"

#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextToTextEditingWidget::TextToTextEditingWidget(const QString &label, bool readOnly, bool isEditing,
                                                 double fieldWidth, double labelWidth, double screenHeight,
                                                 double screenWidth, FieldValidator validator, QWidget *parent)
    : QWidget(parent),
      m_labelText(label),
      m_validator(std::move(validator)),
      m_screenHeight(screenHeight),
      m_screenWidth(screenWidth),
      m_editing(isEditing)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);

    const double size = Responsive::f(4);
    m_label = new ElidedLabel(label + QStringLiteral(":"), this);
    TextStyle{QColor(AppColors::lightBrown), size, 400}.applyTo(m_label);
    // A non-zero width fixes the label and gives the stretch to the field's cell. With 0 the label
    // takes the stretch and the field's cell gets none.
    if (labelWidth != 0) {
        m_label->setFixedWidth(qMax(1, qRound(labelWidth)));
        row->addWidget(m_label);
    } else {
        m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(m_label, 1);
    }

    m_field = new QLineEdit(this);
    m_field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextStyle{Qt::black, size, 400}.applyTo(m_field);
    if (fieldWidth > 0)
        m_field->setFixedWidth(qRound(fieldWidth));
    else
        m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter makes eventFilter see the field's key presses before QLineEdit handles them.
    m_field->installEventFilter(this);
    setReadOnly(readOnly);
    row->addWidget(m_field, labelWidth != 0 ? 1 : 0, Qt::AlignLeft);

    m_error = new QLabel(this);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor(AppColors::darkRed))));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    // Comes last because it styles m_field, which must exist by then. It also applies the initial
    // editing state, since the constructor does not go through setEditing.
    applyFieldLook();
}

QString TextToTextEditingWidget::text() const
{
    return m_field->text();
}

void TextToTextEditingWidget::setText(const QString &text)
{
    m_field->setText(text);
}

void TextToTextEditingWidget::setEditing(bool editing)
{
    m_editing = editing;
    applyFieldLook();
}

bool TextToTextEditingWidget::isReadOnly() const
{
    return m_field->isReadOnly();
}

// Disabling goes along with read-only, so such a field takes no focus or clicks either.
void TextToTextEditingWidget::setReadOnly(bool readOnly)
{
    m_field->setReadOnly(readOnly);
    m_field->setEnabled(!readOnly);
}

bool TextToTextEditingWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true ends delivery here: QLineEdit does not see Return or the keypad's
            // Enter, so its returnPressed signal is not emitted for them. Other keys pass through
            // unchanged.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TextToTextEditingWidget::applyFieldLook()
{
    // The padding grows with the screen: 1920 by 1080 gives 3000 * 0.003 = 9 pixels. Outside
    // editing it is 0, so the text sits flush.
    const int margin = m_editing ? qRound((m_screenWidth + m_screenHeight) * 0.003) : 0;
    const QString border = m_editing ? QStringLiteral("border: none; border-bottom: 1px solid black;")
                                     : QStringLiteral("border: none;");
    m_field->setStyleSheet(QStringLiteral("QLineEdit { %1 padding: %2px; background: transparent; color: black; }")
                               .arg(border)
                               .arg(margin));
}

// Checks the text even when the field is read-only. Passing clears and hides an earlier error,
// while setText alone leaves it in place.
std::optional<QString> TextToTextEditingWidget::validate()
{
    std::optional<QString> error;
    if (m_validator)
        error = m_validator(m_field->text());
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    return error;
}

QString TextToTextEditingWidget::errorText() const
{
    // isHidden reflects the last validate result even before the widget is on screen, where
    // isVisible would be false.
    return m_error->isHidden() ? QString() : m_error->text();
}
