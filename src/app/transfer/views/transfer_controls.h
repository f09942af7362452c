#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <functional>

class QLabel;

// The small controls of the transfer grid.

// A plain checkbox; disabled without a change callback.
class CustomCheckbox : public QCheckBox {
    Q_OBJECT
public:
    CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);

private:
    std::function<void(bool)> m_onChanged;
};

// A one-line quantity field without border; its error in red on up to two lines under it.
class CustomTextField : public QWidget {
    Q_OBJECT
public:
    CustomTextField(std::function<void(QString)> onChanged, std::function<void()> onSubmitted,
                    QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    // Puts the text in without calling the change callback; leaves an equal text (and its caret) alone.
    void setText(const QString &text);
    void setReadOnly(bool readOnly);
    void setErrorText(const QString &error);

private:
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
};

// An icon button with the bin icon.
class DeleteIconButton : public QToolButton {
    Q_OBJECT
public:
    DeleteIconButton(std::function<void()> onPressed, int size, QWidget *parent = nullptr);
};

// A thin light grey line across.
class CommonRowDivider : public QFrame {
    Q_OBJECT
public:
    explicit CommonRowDivider(QWidget *parent = nullptr);
};

namespace Transfer {
// The alert a refused quantity opens; each refusal opens a new one. (Its own namespace: the
// shared widgets have an ErrorPopup of their own.)
class ErrorPopup {
public:
    static inline const QString kTitle = QStringLiteral("Error");
    static inline const QString kMessage =
        QStringLiteral("Requested quantity exceeds available inventory. Please adjust the quantity.");
    ErrorPopup() = delete;
    // Opens the alert over the context's window ("OK", Enter, Escape or a click outside close
    // it); the keys then go back to the field that had them.
    static void show(QWidget *context);
};
} // namespace Transfer
