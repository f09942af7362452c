/*
 * Supplies the grid's small input widgets and the stock alert. The inputs report through callbacks
 * tied to signals that only user action raises, so a view can write model values back through the
 * setters without starting a loop of changes. The alert runs as a coroutine that remembers the
 * focused widget, waits for the notice to close and then gives the focus back.
 */
#include "transfer/views/transfer_controls.h"

#include "core/utils/fire_and_forget.h"
#include "widgets/app_icons.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CustomCheckbox::CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QCheckBox(parent)
{
    setValue(value);
    setOnChanged(std::move(onChanged));
    // clicked, not toggled: a value set from the model calls nobody.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_onChanged)
            m_onChanged(checked);
    });
}

void CustomCheckbox::setValue(bool value)
{
    if (isChecked() != value)
        setChecked(value);
}

void CustomCheckbox::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    // An empty std::function converts to false, so passing one greys the box out, and passing a
    // real callback later enables it again.
    setEnabled(bool(m_onChanged));
}

CustomTextField::CustomTextField(std::function<void(QString)> onChanged, std::function<void()> onSubmitted,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignCenter);
    // Only a hint to on-screen keyboards: letters from a hardware keyboard still get in, so
    // onChanged must cope with any text.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setMinimumWidth(36);
    column->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c62828; font-size: 10px;"));
    // Room for two lines and 2 px to spare: a line spacing of 12 gives a cap of 26.
    m_error->setMaximumHeight(m_error->fontMetrics().lineSpacing() * 2 + 2);
    m_error->hide();
    column->addWidget(m_error);
    if (onChanged)
        connect(m_field, &QLineEdit::textEdited, this, [onChanged](const QString &text) { onChanged(text); });
    if (onSubmitted)
        connect(m_field, &QLineEdit::returnPressed, this, [onSubmitted] { onSubmitted(); });
}

void CustomTextField::setText(const QString &text)
{
    // QLineEdit::setText moves the caret to the end, which would disturb someone typing in the
    // middle if equal text were written back.
    if (m_field->text() != text)
        m_field->setText(text);
}

void CustomTextField::setReadOnly(bool readOnly)
{
    m_field->setReadOnly(readOnly);
}

void CustomTextField::setErrorText(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_field->setStyleSheet(error.isEmpty() ? QString()
                                           : QStringLiteral("QLineEdit { border-bottom: 1px solid #c62828; }"));
}

DeleteIconButton::DeleteIconButton(std::function<void()> onPressed, int size, QWidget *parent)
    : QToolButton(parent)
{
    setIcon(AppIcons::icon(AppIcons::Kind::Delete, QColor(0xc6, 0x28, 0x28)));
    setIconSize(QSize(size, size));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Delete"));
    if (onPressed)
        connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
}

CommonRowDivider::CommonRowDivider(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(1);
    setStyleSheet(QStringLiteral("background: #e0e0e0;"));
}

namespace {

// The QPointer is taken by value, so it lives in the coroutine's frame across the wait and reads
// null if the widget goes meanwhile.
QCoro::Task<void> showStockPopup(QPointer<QWidget> context)
{
    // Read before the notice opens, since the notice takes the focus for itself.
    const QPointer<QWidget> back(QApplication::focusWidget());
    co_await WarningDialog::showNotice(context, Transfer::ErrorPopup::kTitle, Transfer::ErrorPopup::kMessage,
                                       QStringLiteral("transferStockPopup"));
    // The field may have been deleted or hidden while the notice was open.
    if (back && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

} // namespace

void Transfer::ErrorPopup::show(QWidget *context)
{
    fireAndForget(showStockPopup(context), QStringLiteral("transfer stock popup"));
}
