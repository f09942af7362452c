#pragma once

#include "core/change_notifier.h"
#include "core/network/http_response.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// The registered terminals as store administration lists them, for the rename
// form. Store administration sits above start-up and opens the form by its
// screen name; the root supplies these two at start.
struct TerminalAdministration {
    struct Terminal {
        QString posID;
        QString posName;
    };
    // The terminal of row `index` of the administration list; nothing when there is none.
    std::function<std::optional<Terminal>(int index)> terminalAt;
    // Renames the terminal on the service and in the list; true once the service took the name.
    std::function<QCoro::Task<bool>(QString posID, QString posName, QWidget *context)> rename;
};

struct POSSetupViewModel {
    // The form's check of the POS name: "Field is required", or empty when it passed.
    QString posNameError;
    bool busy = false;
    QVariantMap deviceMap;
    QString posName;
    QString deviceName;
    QString deviceID;
    QString os;
    QString osBuild;
    QString statusText;
};

// State of the point-of-sale registration screen; quick onboarding makes its
// own instance for the device facts.
class POSSetupViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    static QString identifyingText();  // "Identifying..."
    static QString successMessage();   // the splash's message after a registration

    static void setTerminalAdministration(TerminalAdministration administration);
    static const TerminalAdministration &terminalAdministration();

    POSSetupViewModel model;

    // Reads the machine's facts into the device map and the derived fields.
    QCoro::Task<void> initPlatformState();

    // Asks the service whether it knows this machine; a known one is submitted at once.
    QCoro::Task<void> getPosByUUIDService(QPointer<QWidget> context, bool edit, int index);
    // Checks the form, then submits.
    QCoro::Task<void> onPressSubmit(QPointer<QWidget> context, bool edit, int index);
    // Registers the machine (or renames the terminal in edit mode) and moves on.
    QCoro::Task<void> submitWithoutFormValidation(QPointer<QWidget> context, bool edit, int index);

    // The form fields of "createPos/" from the model and the session.
    FormFields createPosFields() const;

private:
    void setDerivedFields();
    QCoro::Task<void> registerTerminal(QPointer<QWidget> context);
    QCoro::Task<void> updateTerminal(QPointer<QWidget> context, int index);
};
