/*
 * Holds the one process-wide profile image text, empty until something sets it.
 */
#include "core/session/user_profile_image.h"

QString UserProfile::userProfileImage;
