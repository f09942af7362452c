#pragma once

#include "inventory/by_expiry/views/by_expiry_record_ref.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class HighlightedButton;
class QLineEdit;

namespace InventoryByExpiry {

// The four sales discounts (in %) given to every selected record at once.
// The texts go to the controller exactly as typed: it decides what a text
// that is not a number means.
class BulkUpdateDialog : public OverlayDialog {
    Q_OBJECT
public:
    BulkUpdateDialog(InventoryController *controller, QWidget *context);

    // Opens it over the context and waits until it closes.
    static QCoro::Task<void> show(QWidget *context, InventoryController *controller);
    using QDialog::show;

    // The fields in their order: "Reg. Loose", "Reg. Bulk", "Prem. Loose", "Prem. Bulk".
    QList<QLineEdit *> fields() const { return m_fields; }
    HighlightedButton *applyButton() const { return m_apply; }
    // {"regLoose", "regBulk", "premLoose", "premBulk"} as typed now.
    QMap<QString, QString> values() const;

protected:
    void layoutCard() override;

private:
    void apply();

    QPointer<InventoryController> m_controller;
    QList<QLineEdit *> m_fields;
    HighlightedButton *m_apply = nullptr;
};

} // namespace InventoryByExpiry
