#pragma once

#include <QString>

// Per-store content switches of the bill.
class PrintContentCustomization {
public:
    // Whether the store prints the premium savings message.
    static bool _bool(const QString &storeID);
};
