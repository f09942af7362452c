#pragma once

#include <QCoroTask>
#include <QString>

// Runs a task nobody waits for; an exception it throws is logged, never lost.
void fireAndForget(QCoro::Task<void> task, const QString &what);
