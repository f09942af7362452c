/*
 * Defines the session values as plain statics that announce no change; readers such as
 * PosTerminalState see a new value on their next call.
 */
#include "core/session/session_context.h"

QString SessionContext::currentStoreID;
QString SessionContext::currentEntityID;
QString SessionContext::currentMigrationStatus;
QString SessionContext::currentPosID;
QString SessionContext::currentPosName;
QString SessionContext::machineUUID;
QString SessionContext::entityCIN;
QString SessionContext::entityName;
QString SessionContext::entityType;
QString SessionContext::entityReferralCode;
QString SessionContext::storeLogoImage;
bool SessionContext::hasCompatibleMobileVersion = false;

// Lists each field by hand, so a new one must be added here or its value carries over into the
// next test.
void SessionContext::resetForTesting()
{
    currentStoreID.clear();
    currentEntityID.clear();
    currentMigrationStatus.clear();
    currentPosID.clear();
    currentPosName.clear();
    machineUUID.clear();
    entityCIN.clear();
    entityName.clear();
    entityType.clear();
    entityReferralCode.clear();
    storeLogoImage.clear();
    hasCompatibleMobileVersion = false;
}
