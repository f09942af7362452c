#pragma once

#include "printing/styling/style_config.h"

// The colours the default table names.
const QHash<QString, QColor> &defaultStyleConfigPalette();

// The look every store gets unless its own entry overrides a key.
const StyleConfig &defaultStyleConfig();
