#pragma once

#include <QString>

// Who is signed in where; set at sign-in, quick onboarding and a store switch.
struct SessionContext {
    static QString currentStoreID;
    static QString currentEntityID;
    static QString currentMigrationStatus;
    static QString currentPosID;
    static QString currentPosName;
    static QString machineUUID;
    // The signed-in business: its CIN (printed on bills), name and type.
    static QString entityCIN;
    static QString entityName;
    static QString entityType;
    static QString entityReferralCode;
    static QString storeLogoImage;
    // The companion app is recent enough for payment QR codes (checked when the sales screen starts).
    static bool hasCompatibleMobileVersion;

    static void resetForTesting();
};
