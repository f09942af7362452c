#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

class QWidget;

// REST calls about the store's registered terminals that any module may ask.
class TerminalServices {
public:
    // A terminal's details: the reply's "posDetails" object (with "posName")
    // of a 200; nothing otherwise or on any failure (logged).
    static QCoro::Task<std::optional<QJsonObject>> getPosNameBasedOnPosID(QWidget *context, QString posID);
};
