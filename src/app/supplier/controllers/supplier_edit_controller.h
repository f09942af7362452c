#pragma once

#include "core/change_notifier.h"
#include "supplier/models/supplier_edit_model.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Supplier registration and update form: its state between openings, the load of a stored
// supplier, the clears and the two duplicate look-ups (GSTIN and address) with the
// "Existing Entities Found" dialog. The fields themselves are PurchaseViewModel's.
class SupplierEditController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit SupplierEditController(QObject *parent = nullptr);

    SupplierEditModel &model() { return m_model; }
    const SupplierEditModel &model() const { return m_model; }

    // The form opens: mode, supplier and popup copied in, the field listeners attached.
    void attachForm(bool isUpdate, const QString &supplierID, QWidget *popup);
    // The form closes: both look-ups cancelled, the listeners detached.
    void detachForm();
    bool formAttached() const { return m_attached; }

    QCoro::Task<void> loadSupplierData(QWidget *formContext);
    // Throws std::runtime_error for a record holding a non-text value.
    void populateFormWithSupplierData(const QJsonObject &record);
    void clearSupplierForm();

    // Listeners of the GSTIN input and of the name and area inputs.
    void onGstChanged();
    void onAddressChanged();
    QCoro::Task<void> checkGST(QWidget *formContext);
    QCoro::Task<void> checkAddress(QWidget *formContext);

    // The dialog for the entities a look-up found; finishes when it closes.
    QCoro::Task<void> showExistingEntities(QWidget *formContext, QString subtitle, QString message,
                                           QJsonArray entities);
    void switchToSelectedEntity(QWidget *formContext, const QJsonObject &entity);

    static constexpr int kLookupDelayMs = 1000;
    bool pendingGstLookup() const { return m_gstTimer.isActive(); }
    bool pendingAddressLookup() const { return m_addressTimer.isActive(); }

Q_SIGNALS:
    // The chosen entity replaces the form: the popup closes without its clear.
    void leaveFormRequested();
    // An existing-entities dialog opened (tests and the popup's keyboard focus use it).
    void entitiesDialogShown(QWidget *dialog);

private:
    // Runs a fill or clear, firing the listeners for the GSTIN, name and area it changed.
    template <typename Fn> void changeFields(Fn &&fn);

    SupplierEditModel m_model;
    QTimer m_gstTimer;
    QTimer m_addressTimer;
    bool m_attached = false;
    // Raised by each change and each look-up: a reply of an older one is dropped.
    quint64 m_gstGeneration = 0;
    quint64 m_addressGeneration = 0;
};
