#pragma once

#include "core/storage/abstract_handler.h"
#include "core/storage/mongo_client.h"
#include "core/storage/mongo_status_writer.h"
#include "support/wait_for.h"

#include <QJsonObject>
#include <QList>

// The address of the stand-in's MongoDB listener on that port.
inline QString mongoUri(quint16 port)
{
    return QStringLiteral("mongodb://127.0.0.1:%1/brivana_offline_db").arg(port);
}

// The status documents of one store and machine, read back over the wire; none without a server.
inline QList<QJsonObject> statusDocuments(const QString &storeID, const QString &uuid)
{
    const auto handle = waitForTask(AbstractHandler::connectToMongoDb());
    if (!handle)
        return {};
    const auto docs = waitForTask(handle->collection(QString::fromLatin1(MongoStatusWriter::kCollection))
                                      .find(QJsonObject{{QStringLiteral("storeID"), storeID},
                                                        {QStringLiteral("uuid"), uuid}}));
    handle->close();
    return docs;
}
