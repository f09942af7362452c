#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <functional>

struct UserData;

// The state of the sign-in form; the controller replaces it whole.
struct LoginViewModel {
    // Runs the form's validators and shows their messages; unset, the phone check alone.
    std::function<bool()> formKey;
    bool rememberPassword = false;
    bool busy = false;
    QString statusText;
    QString phone;    // without "+91"
    QString password;
    // The password came from the preferences, not from the keyboard: it is
    // never shown and the first edit replaces it.
    bool passwordFromPreferences = false;
};

// Turns a mobile number and a password into a working session.
class LoginViewController : public ChangeNotifier {
    Q_OBJECT
public:
    LoginViewModel model;

    static bool validatePhoneNumber(const QString &text);
    // What sign-in shows when the store's migration stage has no screen in this version.
    static QString unknownStageMessage(const QString &stage);
    // The sign-in; one at a time (a press while one runs is ignored).
    QCoro::Task<void> submitToLoginWeb(QWidget *context, UserData *user);
    // Writes the remembered preferences ("phoneNumber", "userID",
    // "savePassword", "storeIDs", "password", "cookie", in that order) and the
    // user's phone number and ID. Throws std::invalid_argument when "userID"
    // or "cookie" is not text; what was written before stays.
    void encryptAndSaveCreds(const QJsonObject &reply, UserData *user);
    // Fills the form from the remembered password. A saved text that does not
    // decode or decrypt fills the phone only, with the box unticked.
    void decyptCreds(const UserData &user);
    QCoro::Task<void> getStoreDetails(QWidget *context, QString storeID);
    QCoro::Task<void> getEntityDetails(QWidget *context, QString entityID);
    void resetModel() { model = LoginViewModel{}; }

private:
    void deferNotifyListeners();
    void fail(QWidget *context, const QString &status);
};
