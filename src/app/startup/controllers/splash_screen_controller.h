#pragma once

#include "core/session/signed_in_user_state.h"
#include "startup/models/user_store_session_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

// Start-up state shared by every splash screen: the remembered user and the
// status lines of the running sequence.
class SplashScreenController : public SignedInUserState {
    Q_OBJECT
public:
    SplashScreenController();

    UserStoreSessionModel userStoreSession;
    bool isLoggedIn = false;
    QString statusText;

    void init(QWidget *context, const QString &storeID, bool showMessage, const QString &message);
    QCoro::Task<void> performStartupOperationsAndLoadData(QWidget *context);
    void appendMessage(const QString &text);
    void redirectTo(QWidget *context);

    // The machine's identity, "UUIDUNKNOWN" when none can be read.
    static QString getUUID();

private:
    void readPreferences();
};
