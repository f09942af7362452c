#pragma once

#include "widgets/fields/field_validator.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Grey label beside an underlined text field, as in the supplier form.
// With charLimit the field takes at most 4 characters; more than one line
// (maxLines > 1) makes it a multi-line editor. A read-only field shows no
// hint and no underline, is disabled and always passes validation.
class RegisterSupplierTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCharLimit = 4;

    RegisterSupplierTextField(const QString &label, const QString &hint, FieldValidator validator, double labelWidth,
                              double fieldWidth, bool autofocus = false, bool charLimit = false, int maxLines = 1,
                              bool readOnly = false, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The editor: the QLineEdit, or the QPlainTextEdit when multi-line.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QString label() const { return m_labelText; }
    bool isReadOnly() const { return m_readOnly; }

    std::optional<QString> validate();
    QString errorText() const;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_labelText;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_error = nullptr;
    FieldValidator m_validator;
    bool m_readOnly;
    bool m_autofocus;
    bool m_charLimit;
    bool m_focusAsked = false;
};

RegisterSupplierTextField *registerSupplierTextField(const QString &label, const QString &hint,
                                                     FieldValidator validator, double labelWidth, double fieldWidth,
                                                     bool autofocus = false, bool charLimit = false, int maxLines = 1,
                                                     bool readOnly = false, QWidget *parent = nullptr);
