#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One registered terminal of the store.
struct PosAdminData {
    QString posID;
    QString posName;
    bool allowSmallSales = false;

    static PosAdminData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The administration screen's lists; filled while that screen is open.
struct AdminData {
    static QList<PosAdminData> posList;

    // The terminal of row `index` of posList; nothing outside the list.
    static std::optional<PosAdminData> posAt(int index);
};
