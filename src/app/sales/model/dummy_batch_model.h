#pragma once

#include <QDateTime>

// The placeholder batch "Dummy001" that carries quantities sold beyond the
// recorded stock.
class DummyBatchModel {
public:
    static constexpr const char *batchNo = "Dummy001";
    // 1 January 2216, local time: later than any real expiry.
    static QDateTime expDate() { return QDateTime(QDate(2216, 1, 1), QTime(0, 0)); }
};
