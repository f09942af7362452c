#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// The side list of past returns: the day shown, which of its dates is
// matched and the records in pages of six.
struct PurchaseReturnHistoryModel {
    QStringList dateTypes{QStringLiteral("Return Date"), QStringLiteral("Upload Date")};
    int pageCount = 0;
    int pageSize = 6;
    int currentPage = 0;
    QDateTime selectedDate;
    QString dateType = QStringLiteral("Return Date");
    QList<QJsonObject> records;

    PurchaseReturnHistoryModel();
};
