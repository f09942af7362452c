#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class ExcelFormatProvider;
class PurchaseInvoiceProvider;
class QKeyEvent;
class RaisedButton;
class TextToTextEditingWidget;

// "Define Data Upload Format": the supplier's column format as a dialog over the
// format holder's texts, which every field edits as it is typed (so what is typed
// stays when the dialog is closed unsaved). Read-only until "Edit" unless opened
// editable; "Save" sends the format as the store's own for the invoice's supplier,
// hands the sent format to the callback and closes. No field is required.
class PurchaseFormatDialog : public OverlayDialog {
    Q_OBJECT
public:
    using AfterSave = std::function<void(const QJsonObject &format)>;

    PurchaseFormatDialog(QWidget *context, bool isEditable, AfterSave afterSave,
                         QPointer<ExcelFormatProvider> formats, QPointer<PurchaseInvoiceProvider> invoice);

    // Opens the dialog and waits for it: true after a save, false when closed.
    static QCoro::Task<bool> show(QWidget *context, bool isEditable, AfterSave afterSave,
                                  QPointer<ExcelFormatProvider> formats, QPointer<PurchaseInvoiceProvider> invoice);

    bool isEditable() const { return m_isEditable; }
    // The field of a format key ("rowStartIndex", "skuNameIndex", ...).
    TextToTextEditingWidget *field(const QString &key) const { return m_fields.value(key); }
    const QList<TextToTextEditingWidget *> &fieldsInOrder() const { return m_order; }
    RaisedButton *actionButton() const { return m_action; }

    // "Edit" makes the fields editable for good; "Save" sends the format. True when saved.
    QCoro::Task<bool> onAction();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TextToTextEditingWidget *addField(const QString &key, const QString &label);
    void setEditable(bool editable);
    void refreshLoading();
    QCoro::Task<bool> save();

    bool m_isEditable;
    AfterSave m_afterSave;
    QPointer<ExcelFormatProvider> m_formats;
    QPointer<PurchaseInvoiceProvider> m_invoice;
    QHash<QString, TextToTextEditingWidget *> m_fields;
    QList<TextToTextEditingWidget *> m_order;
    RaisedButton *m_action = nullptr;
};
