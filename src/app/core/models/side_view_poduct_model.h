#pragma once

#include <QString>
#include <functional>

// The heading of an item's stock side panel.
struct SideViewPoductModel {
    QString skuImage;
    QString medicineName;
    QString manufacturedBy;
    QString rackNo;
    QString boxNo;
    bool sellLoose = false;
    // Called with the new value of the "Sell Loose" check box.
    std::function<void(bool)> onSellLooseChanged;
};
