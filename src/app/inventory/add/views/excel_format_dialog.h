#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QShowEvent;
class RaisedButton;
class TextToTextEditingWidget;

namespace InventoryAdd {
class AddInventoryModel;

// The column format of the inventory import as a dialog over the page's selected
// format, which every field edits as it is typed (so what is typed stays when the
// dialog is closed unsaved). A saved format opens read-only until "Edit"; "Save"
// checks the name, the first row and the item column, refuses a name another format
// has, and stores the format. The dialog closes accepted after a save; × or a click
// beside it closes it rejected.
class ExcelFormatDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr double kHeightShare = 0.65;
    static constexpr double kWidthShare = 0.6;

    ExcelFormatDialog(QWidget *context, QPointer<AddInventoryModel> page, double screenHeight, double width,
                      bool isEditable);

    // Opens the dialog and waits for it: true after a successful save, false when it
    // was closed.
    static QCoro::Task<bool> show(QWidget *context, QPointer<AddInventoryModel> page, double screenHeight,
                                  double width, bool isEditable);

    bool isEditable() const { return m_isEditable; }
    // The field of a record key ("formatName", "rowStartIndex", "skuNameIndex", ...).
    TextToTextEditingWidget *field(const QString &key) const { return m_fields.value(key); }
    // Every field in the order shown (and walked by Tab).
    const QList<TextToTextEditingWidget *> &fieldsInOrder() const { return m_order; }
    RaisedButton *actionButton() const { return m_action; }

    // "Edit" makes the fields editable; "Save" stores the format (ignored while a
    // save runs). True when the format was saved and the dialog closed.
    QCoro::Task<bool> onAction();

protected:
    void layoutCard() override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TextToTextEditingWidget *addField(const QString &key, const QString &label, double fieldWidth,
                                      double labelWidth, bool required);
    void setEditable(bool editable);
    void setSaving(bool saving);
    bool validateRequired();
    QCoro::Task<bool> save();

    QPointer<AddInventoryModel> m_page;
    double m_screenHeight;
    double m_width;
    bool m_isEditable;
    QHash<QString, TextToTextEditingWidget *> m_fields;
    QList<TextToTextEditingWidget *> m_order;
    RaisedButton *m_action = nullptr;
};

} // namespace InventoryAdd
