/*
 * Shows one pay mode as a radio over its label and reports when it is chosen. A click and a
 * choosing key both end in choose, which checks the radio and then calls the callback with the
 * label. Sibling radios are not touched here: the row's holder hands the new group value to
 * setGroupValue, which unchecks a radio whose label differs. An event filter on the inner radio
 * supplies the keys and the focus highlight.
 */
#include "sales/grid/payment_mode_radio.h"

#include "widgets/focus_handle.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

PaymentModeRadio::PaymentModeRadio(const QString &label, const QString &groupValue, OnChanged onChanged, double width,
                                   QWidget *parent)
    : QWidget(parent), m_label(label), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("payMode:") + label);
    // A QWidget subclass paints its style sheet background only with this attribute; without it
    // the highlight would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(qMax(0, qRound(width * 0.001)));

    m_radio = new QRadioButton(this);
    // The row owns the choice: Qt must not uncheck siblings or toggle on its own.
    m_radio->setAutoExclusive(false);
    m_radio->setFocusPolicy(Qt::StrongFocus);
    // At least 12, to hold the 11px indicator: a width of 1200 gives 24, while 400 would give 8
    // and gets 12.
    m_radio->setFixedWidth(qMax(12, qRound(width * 0.02)));
    m_radio->setStyleSheet(QStringLiteral("QRadioButton::indicator { width: 11px; height: 11px; }"
                                          "QRadioButton::indicator:checked { background: #34A0A4; border-radius: 5px;"
                                          " border: 1px solid #34A0A4; }"
                                          "QRadioButton::indicator:unchecked { border-radius: 5px;"
                                          " border: 1px solid #7F7F7F; }"));
    m_radio->installEventFilter(this);
    connect(m_radio, &QRadioButton::clicked, this, [this] { choose(); });
    column->addWidget(m_radio, 0, Qt::AlignHCenter);

    m_text = new QLabel(label, this);
    QFont font = m_text->font();
    font.setPointSizeF(qMax(6.0, Responsive::isInitialized() ? Responsive::f(3) : 9.0));
    m_text->setFont(font);
    m_text->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_text, 0, Qt::AlignHCenter);

    // setChecked raises toggled, not clicked, so the initial selection does not reach the
    // callback.
    setGroupValue(groupValue);
    setHighlighted(false);
}

void PaymentModeRadio::setGroupValue(const QString &groupValue)
{
    m_radio->setChecked(groupValue == m_label);
}

bool PaymentModeRadio::isSelected() const
{
    return m_radio->isChecked();
}

void PaymentModeRadio::choose()
{
    // Needed after a click too: without auto-exclusion, a click on a checked radio unchecks it,
    // and this checks it again. The callback therefore also runs for a mode that was already
    // selected.
    m_radio->setChecked(true);
    if (m_onChanged)
        m_onChanged(m_label);
}

void PaymentModeRadio::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    // The type selector keeps the background on this widget; a bare rule would pass down to the
    // radio and label.
    setStyleSheet(highlighted ? QStringLiteral("PaymentModeRadio { background: rgba(52, 160, 164, 26); border-radius: 20px; }")
                              : QStringLiteral("PaymentModeRadio { background: transparent; }"));
}

bool PaymentModeRadio::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_radio)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        setHighlighted(true);
        break;
    case QEvent::FocusOut:
        setHighlighted(false);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool chooses = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // Only a first key-down chooses; repeats and releases go on like other keys.
        if (chooses && !key->isAutoRepeat()) {
            choose();
            // Consumed, so that Space does not also press the radio, whose release would click it
            // and choose a second time.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

PaymentModeRadio *paymentModeRadio(const QString &label, const QString &groupValue, FocusHandle &focusNode,
                                   PaymentModeRadio::OnChanged onChanged, double width, QWidget *parent)
{
    auto *radio = new PaymentModeRadio(label, groupValue, std::move(onChanged), width, parent);
    focusNode.bind(radio->radio());
    return radio;
}
