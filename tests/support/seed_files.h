#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The stand-in's demo data files, as the tests compare against them.

// The file's JSON (an array or an object); null when it cannot be read.
inline QJsonValue seedJson(const QString &name)
{
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// The records of a file that holds a list; empty when it cannot be read.
inline QJsonArray seedFile(const QString &name)
{
    return seedJson(name).toArray();
}
