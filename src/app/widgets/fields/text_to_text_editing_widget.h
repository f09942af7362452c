#pragma once

#include "widgets/fields/field_validator.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class ElidedLabel;

// "label:" followed by a text field on one line. The label part is
// labelWidth wide, or shares the free space when labelWidth is 0; the field
// is fieldWidth wide when above 0. While editing (showBorder) the field is
// underlined and padded; a read-only field is also disabled. Enter in the
// field does nothing, so it never presses a dialog's button.
class TextToTextEditingWidget : public QWidget {
    Q_OBJECT
public:
    TextToTextEditingWidget(const QString &label, bool readOnly, bool isEditing, double fieldWidth, double labelWidth,
                            double screenHeight, double screenWidth, FieldValidator validator = {},
                            QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QString text() const;
    void setText(const QString &text);
    QString label() const { return m_labelText; }
    ElidedLabel *labelWidget() const { return m_label; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // Runs the validator (every text passes without one); shows and returns the message.
    std::optional<QString> validate();
    QString errorText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFieldLook();
    QString m_labelText;
    ElidedLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    FieldValidator m_validator;
    double m_screenHeight;
    double m_screenWidth;
    bool m_editing;
};
