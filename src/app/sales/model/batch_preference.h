#pragma once

#include <QString>

// A batch the clerk chose for a SKU in a bill tab. Both quantities 0 means
// nothing is to be taken from that batch.
struct BatchPreference {
    QString batchNo; // empty when the batch was not found when stored
    qint64 specificBulk = 0;
    qint64 specificLoose = 0;

    bool operator==(const BatchPreference &other) const = default;
};
