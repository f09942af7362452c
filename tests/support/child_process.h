#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>

// Appends what the child prints to output until pattern matches all of it or
// ms pass; returns the last match tried (no match on time-out or exit).
QRegularExpressionMatch readUntil(QProcess &process, const QRegularExpression &pattern, QByteArray &output, int ms);

// Asks the child to end, kills it when it has not after 5 s, and keeps what it printed last.
void endChild(QProcess &process, QByteArray &output);
