#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

struct UserData;

struct LoginViewModel {
    bool rememberPassword = false;
    bool busy = false;
    QString statusText;
    QString phone;    // without "+91"
    QString password;
};

// Turns a mobile number and a password into a working session.
class LoginViewController : public ChangeNotifier {
    Q_OBJECT
public:
    LoginViewModel model;

    static bool validatePhoneNumber(const QString &text);
    QCoro::Task<void> submitToLoginWeb(QWidget *context, UserData *user);
    void resetModel() { model = LoginViewModel{}; }

private:
    QCoro::Task<void> getStoreDetails(QWidget *context, QString storeID);
    void saveCreds(const QJsonObject &reply, UserData *user);
    void fail(QWidget *context, const QString &status);
};
