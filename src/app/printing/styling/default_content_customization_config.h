#pragma once

#include <QHash>
#include <QString>

// Content switch -> on/off.
using ContentCustomizationConfig = QHash<QString, bool>;

// The content every store prints unless its own entry says otherwise.
const ContentCustomizationConfig &defaultContentCustomizationConfig();
