#pragma once

#include "sku/models/sku_profile1.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QHash>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class RaisedButton;

// The column format of the bulk upload as a dialog: "Define" edits the
// screen's format form as the user types (each edit is handed back at once,
// so a click outside keeps what was typed); "View" shows the form as text.
class SkuUploadFormatDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Mode { Define, View };
    // Accepted by "Save" (Define) or "Close" (View); a click outside rejects.
    static constexpr double kWidthShare = 0.5;
    static constexpr double kHeightShare = 0.55;

    SkuUploadFormatDialog(QWidget *context, Mode mode, const SkuProfile1 &form,
                          std::function<void(const SkuProfile1 &)> onEdited = {});

    Mode mode() const { return m_mode; }
    const SkuProfile1 &form() const { return m_form; }
    // The input (Define) or value text (View) of a field, by the field's name
    // ("rowStartIndex", "profileName", "company", "hsn", ...).
    QLineEdit *input(const QString &field) const { return m_inputs.value(field); }
    QLabel *value(const QString &field) const { return m_values.value(field); }
    RaisedButton *actionButton() const { return m_action; }

    // The twelve fields the dialog shows, with their labels, in its order.
    struct Field {
        const char *name;
        const char *label;
    };
    static const QList<Field> &fields();

Q_SIGNALS:
    // "Save" was pressed in the define dialog.
    void saveRequested(const SkuProfile1 &form);

protected:
    void layoutCard() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *labelled(const Field &field, QWidget *parent);
    void setField(const QString &name, const QString &text);

    Mode m_mode;
    SkuProfile1 m_form;
    std::function<void(const SkuProfile1 &)> m_onEdited;
    QHash<QString, QLineEdit *> m_inputs;
    QHash<QString, QLabel *> m_values;
    RaisedButton *m_action = nullptr;
};

// The text of a profile field by its name; empty for an unknown name.
QString skuProfileField(const SkuProfile1 &profile, const QString &name);
// Sets a profile field by its name; false for an unknown name.
bool setSkuProfileField(SkuProfile1 &profile, const QString &name, const QString &text);
