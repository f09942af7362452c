#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <functional>

class QLabel;
class QPushButton;
class RegisterSupplierBody;

// The popup that registers a new supplier or updates one: "Register Supplier", or "Update "
// and the supplier's name. Accepted after a successful save. Its close control, Escape and
// a click outside it clear the form and reject it; a switch to an existing entity closes it
// with the values kept.
class RegisterSupplierPopup : public OverlayDialog {
    Q_OBJECT
public:
    RegisterSupplierPopup(QWidget *context, bool isUpdate, QString supplierID, QString supplierName,
                          std::function<void()> onRegistered = {});

    // The popup's clear: every form field emptied, the controller's state left alone.
    static void clearSupplierForm();

    RegisterSupplierBody *body() const { return m_body; }
    QPushButton *closeButton() const { return m_close; }
    QString title() const;

    void reject() override;

private:
    RegisterSupplierBody *m_body = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    bool m_leaving = false;
};
