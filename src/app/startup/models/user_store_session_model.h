#pragma once

#include <QString>

// What the splash sequence hands to the sign-in screen.
struct UserStoreSessionModel {
    QString storeIDToSwitch;
    bool showMessage = false;
    QString message;
    void set(const QString &storeID, bool show, const QString &text)
    {
        storeIDToSwitch = storeID;
        showMessage = show;
        message = text;
    }
};
