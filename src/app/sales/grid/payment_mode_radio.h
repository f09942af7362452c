#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class FocusHandle;
class QLabel;
class QRadioButton;

// One pay-mode choice of a compact row ("Cash", "UPI" or "Card"): the radio
// over its label. The radio takes the focus; Enter, numpad Enter or Space
// on it chooses it, every other key goes on to the grid.
class PaymentModeRadio : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &label)>;

    PaymentModeRadio(const QString &label, const QString &groupValue, OnChanged onChanged, double width,
                     QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QRadioButton *radio() const { return m_radio; }
    // Selected when groupValue equals the label.
    void setGroupValue(const QString &groupValue);
    bool isSelected() const;
    bool isHighlighted() const { return m_highlighted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    void setHighlighted(bool highlighted);

    QString m_label;
    OnChanged m_onChanged;
    QRadioButton *m_radio = nullptr;
    QLabel *m_text = nullptr;
    bool m_highlighted = false;
};

// The radio of one pay mode, its focus bound to the row's handle.
PaymentModeRadio *paymentModeRadio(const QString &label, const QString &groupValue, FocusHandle &focusNode,
                                   PaymentModeRadio::OnChanged onChanged, double width, QWidget *parent = nullptr);
