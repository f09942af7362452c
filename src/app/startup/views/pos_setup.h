/*
 * Declares a view that holds an input widget for each terminal detail, next to a status label, a
 * submit button and a progress bar. The constructor takes the row index and the mode; the
 * accessors then give other code direct access to the widgets.
 */
#pragma once

#include "core/views/context_stateful.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class RaisedButton;
class POSSetupViewController;

// Registers this machine as a terminal of the store (index 0, edit false) or renames
// the terminal of row index of the administration list (edit true, inside a dialog).
class POSSetup : public ContextStateful {
    Q_OBJECT
public:
    POSSetup(int index, bool edit, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool isEdit() const { return m_edit; }

    // The accessors are const but return non-const pointers, so a caller can change the widgets
    // even through a const view.
    QLineEdit *posNameField() const { return m_posName; }
    QLabel *posNameError() const { return m_posNameError; }
    QLineEdit *uuidField() const { return m_uuid; }
    QLineEdit *deviceNameField() const { return m_deviceName; }
    QLineEdit *deviceIDField() const { return m_deviceID; }
    QLineEdit *osField() const { return m_os; }
    QLineEdit *osBuildField() const { return m_osBuild; }
    QLabel *statusLabel() const { return m_status; }
    RaisedButton *submitButton() const { return m_submit; }
    QProgressBar *busyIndicator() const { return m_busy; }

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    int m_index;
    bool m_edit;
    bool m_lookUpStarted = false;
    POSSetupViewController *m_controller = nullptr;
    // The widget pointers start as null, and their accessors return null until a widget is
    // assigned.
    QLineEdit *m_posName = nullptr;
    QLabel *m_posNameError = nullptr;
    QLineEdit *m_uuid = nullptr;
    QLineEdit *m_deviceName = nullptr;
    QLineEdit *m_deviceID = nullptr;
    QLineEdit *m_os = nullptr;
    QLineEdit *m_osBuild = nullptr;
    QLabel *m_status = nullptr;
    RaisedButton *m_submit = nullptr;
    QProgressBar *m_busy = nullptr;
};
