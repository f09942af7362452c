#pragma once

#include <QString>

// Store administration's user dialog fills this; the settings page shows it
// as the Account avatar.
struct UserProfile {
    // Base64 text of the profile image of the user last loaded from cloud
    // storage or picked from a file; empty at start and after the dialog
    // clears its fields.
    static QString userProfileImage;
};
