#pragma once

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// One status write of a store on this machine: the document selected by storeID and uuid
// gets every field set as text (migrationStatus, posID, entityID, ... as far as known).
struct StoreStatusWrite {
    QString storeID;
    QString uuid;
    QMap<QString, QString> fields;
    // Start-up writes with the one-document update, the migration with the general one.
    bool generalUpdate = false;
};

// The calling order of a status write, for start-up and the data migration: connect; when
// there is no server, raise the UI alert and skip the write; otherwise upsert with "$set" and
// close without waiting. Yields whether the write was made; a write the server refuses
// throws out to the caller. Callers go on with their next step either way.
class MongoStatusWriter {
public:
    static constexpr const char *kCollection = "app_store_details";

    virtual ~MongoStatusWriter() = default;
    virtual QCoro::Task<bool> writeStoreStatus(QPointer<QWidget> context, StoreStatusWrite status) = 0;

    // The writer the callers use; tests put a fake in and null puts the real one back.
    static MongoStatusWriter &instance();
    static void setInstance(MongoStatusWriter *writer);
};

// The writer over AbstractHandler::connectToMongoDb. The alert is
// UIAlerts::registerUIAlertForMongoConnectionError unless another is given.
class LocalMongoStatusWriter : public MongoStatusWriter {
public:
    using AlertFunction = std::function<void(QWidget *context)>;
    explicit LocalMongoStatusWriter(AlertFunction raiseAlert = {});
    QCoro::Task<bool> writeStoreStatus(QPointer<QWidget> context, StoreStatusWrite status) override;

private:
    AlertFunction m_raiseAlert;
};
