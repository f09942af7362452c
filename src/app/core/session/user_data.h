#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One store of the signed-in business entity, as the store switcher shows it.
struct EntityStore {
    QString storeID;
    QString storeName;
    QString storeBranch;
    QString dropDownValue; // the branch when there is one, else the store name
    static EntityStore fromStoreRecord(const QJsonObject &store);
    QJsonObject toJson() const;
};

// The signed-in (or remembered) user.
struct UserData {
    QString userID;
    QString firstName;
    QString lastName;
    QString phoneNumber; // "+91" and ten digits
    QString password;    // the remembered password as stored (encrypted)
    QStringList roles;
    QList<EntityStore> entityStores;
    bool isLoaded = false;

    // Throws std::invalid_argument when a known key holds a value of the wrong type.
    static void fromJson(UserData &user, const QJsonObject &json);
};
