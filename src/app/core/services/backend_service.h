#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

#include "core/platform/process_control.h"

// Restarts the local backend server program: finds this user's instance of
// it, stops that, and starts the program again detached so it outlives us.
class BackendService {
public:
    // The program's path: BRIVANA_BACKEND_EXECUTABLE when set, else the
    // per-user install under the home folder; empty without a home folder.
    static QString executablePath();

    // Exactly one entry: "message" on success, else "error".
    static QCoro::Task<QMap<QString, QString>> restartBackendService();

    // The first listed process that is ours: same file name (any letter
    // case), this user's and running from `path`.
    static QCoro::Task<std::optional<qint64>> getProcessPID(QString path);

    // Picks from a listing; a matching name whose id is not a number ends the search.
    static std::optional<qint64> selectProcess(const QList<ProcessEntry> &entries, const QString &path,
                                               const QString &user);

    // How long a stopped instance may take to go before the restart gives up.
    static std::chrono::milliseconds stopWait();
    static void setStopWaitForTesting(std::chrono::milliseconds wait);
};
