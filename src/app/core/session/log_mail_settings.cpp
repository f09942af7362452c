/*
 * Defines the mail settings, empty until filled and emptied again by the reset.
 */
#include "core/session/log_mail_settings.h"

QString LogMailSettings::mailID;
QString LogMailSettings::appPassKey;
QString LogMailSettings::recieverMailID;

void LogMailSettings::resetForTesting()
{
    mailID.clear();
    appPassKey.clear();
    recieverMailID.clear();
}
