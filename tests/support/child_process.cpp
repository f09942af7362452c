/*
 * Reads a child's output until a pattern turns up, and ends a child within bounded waits. Both
 * functions append to the caller's buffer, so earlier text stays beside the last.
 */
#include "support/child_process.h"

#include <QDeadlineTimer>
#include <algorithm>

QRegularExpressionMatch readUntil(QProcess &process, const QRegularExpression &pattern, QByteArray &output, int ms)
{
    QDeadlineTimer deadline(ms);
    QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    while (!match.hasMatch() && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        output += process.readAll();
        // The whole buffer is matched again, so a line split over two reads is still found.
        match = pattern.match(QString::fromUtf8(output));
    }
    return match;
}

void endChild(QProcess &process, QByteArray &output)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    output += process.readAll();
}
