#pragma once

#include "printing/styling/style_config.h"

// A colourful look for trying styles out under the store ID "sample".
const StyleConfig &sampleStyleConfig();
