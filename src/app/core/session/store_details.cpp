/*
 * Defines the static bill terms and role map, and builds the contact line anew from the current
 * StoreSettings values at each call.
 */
#include "core/session/store_details.h"

#include "core/session/store_settings.h"

QStringList StoreDetails::termsAndCondtion;
QMap<QString, QJsonValue> StoreDetails::uiComponentRoleControl;

QString StoreDetails::getStoreContact()
{
    QString contact = StoreSettings::storeContact;
    if (!StoreSettings::storeEmail.isEmpty()) {
        if (!contact.isEmpty())
            contact += QStringLiteral(" | ");
        contact += StoreSettings::storeEmail;
    }
    return contact;
}
