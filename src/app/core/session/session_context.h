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
    static QString entityCIN;
    static QString entityType;
    static QString entityReferralCode;
    static QString storeLogoImage;
    static bool mobileVersionCompatible;

    static void resetForTesting();
};
