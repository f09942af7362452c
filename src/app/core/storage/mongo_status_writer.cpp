/*
 * Writes a store's status to MongoDB over a connection made for that one write: connect, upsert,
 * then close in the background. Callers get their writer from a process-wide slot, which yields
 * the local writer unless another has been installed.
 */
#include "core/storage/mongo_status_writer.h"

#include "core/storage/abstract_handler.h"
#include "core/storage/mongo_client.h"
#include "core/utils/ui_alerts.h"

#include <QJsonObject>

namespace {
// The slot does not own the writer: whoever installs one keeps it alive until it is replaced or
// reset to null.
MongoStatusWriter *&installed()
{
    static MongoStatusWriter *writer = nullptr;
    return writer;
}
} // namespace

MongoStatusWriter &MongoStatusWriter::instance()
{
    static LocalMongoStatusWriter local;
    return installed() ? *installed() : local;
}

void MongoStatusWriter::setInstance(MongoStatusWriter *writer)
{
    installed() = writer;
}

LocalMongoStatusWriter::LocalMongoStatusWriter(AlertFunction raiseAlert) : m_raiseAlert(std::move(raiseAlert))
{
    // Calling an empty std::function would throw, so the default is filled in here.
    if (!m_raiseAlert)
        m_raiseAlert = [](QWidget *context) { UIAlerts::registerUIAlertForMongoConnectionError(context); };
}

QCoro::Task<bool> LocalMongoStatusWriter::writeStoreStatus(QPointer<QWidget> context, StoreStatusWrite status)
{
    const AlertFunction raiseAlert = m_raiseAlert; // the writer may go while this waits
    auto connecting = AbstractHandler::connectToMongoDb();
    const std::shared_ptr<MongoDbHandle> handle = co_await std::move(connecting);
    if (!handle) {
        // The QPointer turns null if the widget was destroyed during the connect, so the alert
        // function must accept null.
        raiseAlert(context.data());
        co_return false;
    }
    const QJsonObject selector{{QStringLiteral("storeID"), status.storeID}, {QStringLiteral("uuid"), status.uuid}};
    QJsonObject set;
    // Runs before the selector's pair is inserted, so a storeID or uuid among the fields is
    // overwritten by the one searched for.
    for (auto it = status.fields.cbegin(); it != status.fields.cend(); ++it)
        set.insert(it.key(), it.value());
    // The document always holds the pair it is found by.
    for (auto it = selector.constBegin(); it != selector.constEnd(); ++it)
        set.insert(it.key(), it.value());
    // "$set" leaves the document's other fields as they are.
    const QJsonObject update{{QStringLiteral("$set"), set}};
    const MongoCollection collection = handle->collection(QString::fromLatin1(kCollection));

    // Closed whether the write succeeds or throws; nobody waits for the close.
    struct CloseWhenDone {
        std::shared_ptr<MongoDbHandle> handle;
        ~CloseWhenDone() { handle->close(); }
    } closer{handle};
    // Both forms change at most one document, since multi stays at its default of false.
    auto write = status.generalUpdate ? collection.update(selector, update, true)
                                      : collection.updateOne(selector, update, true);
    co_await std::move(write);
    co_return true;
}
