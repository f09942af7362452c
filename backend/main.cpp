/*
 * Runs the backend service from start to exit. main first handles the one-workbook reader mode,
 * then reads the settings, opens and fills the database, starts the HTTP server and, if a port is
 * set for it, the MongoDB listener, and finally enters the event loop. Everything shares one
 * Database, which has to be open before the listeners start and is closed only after the loop
 * ends. A termination signal reaches the loop as a byte through a socket pair, and the cleanup
 * after the loop then runs. Bad settings exit with 2, a failed start with 1.
 */
#include "backend_settings.h"
#include "database.h"
#include "handlers.h"
#include "mongo_wire_listener.h"
#include "seed_loader.h"
#include "server.h"
#include "sku_search_index.h"
#include "xls_reader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#ifndef BRIVANA_SOURCE_SEED_DIR
#define BRIVANA_SOURCE_SEED_DIR ""
#endif

namespace {

// The handler writes to end 1 and the event loop watches end 0. Global because a signal handler is
// passed no context of its own.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe calls are allowed here, so quitting is left to the event loop. The
    // byte's value carries no meaning.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the database closes cleanly. The pair is not
// handed to the .xls reader processes.
bool installSignalHandlers(QCoreApplication &app)
{
    // The pair has to exist before the handlers that write to it. If this fails, the signals keep
    // their default action and end the process without the cleanup in main.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // One byte is enough to quit. Switched off first, the notifier does not fire again for
        // bytes that further signals leave unread.
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

QString defaultSeedDir()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("seed"));
    if (QDir(beside).exists())
        return beside;
    return QStringLiteral(BRIVANA_SOURCE_SEED_DIR);
}

// The log-report mail account comes from the settings on every start; other members of a stored
// document stay.
void applyMailSettings(Database &db, const BackendSettings &settings)
{
    const auto stored = db.config(QStringLiteral("brivana"), QStringLiteral("mailDetails"));
    ConfigDocument mail;
    mail.key = QStringLiteral("mailDetails");
    mail.scope = QStringLiteral("brivana");
    // With nothing stored, or a stored value that is not an object, this starts from an empty
    // object.
    QJsonObject document = stored ? stored->document.toObject() : QJsonObject();
    // insert replaces a member of the same name, so a change made to these three in the database
    // lasts only until the next start.
    document.insert(QStringLiteral("mailID"), settings.mailSender);
    document.insert(QStringLiteral("appPassKey"), settings.mailAppPassword);
    document.insert(QStringLiteral("recieverMailID"), settings.mailReceiver);
    mail.document = document;
    db.putConfig(mail);
}

// Beside the database, so a script that started the service by its database can stop it.
QString pidFilePath(const QString &dbPath)
{
    return dbPath + QStringLiteral(".pid");
}

bool writePidFile(const QString &path)
{
    // QSaveFile writes a temporary file and renames it on commit, so a reader never sees half a
    // number. commit also fails after a failed write, which is why write's own result is not
    // checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    return file.commit();
}

// The salt searches' stock sums are filled in steps between requests, so the
// start does not wait for every batch to be read (a salt search fills its own
// store at once if it comes first).
void fillSaltStockInSteps(Database &db, QObject *parent)
{
    auto *timer = new QTimer(parent);
    // An interval of 0 fires whenever the event loop has no other events waiting.
    timer->setInterval(0);
    // Shared with the lambda, as it must outlive this function. It turns true only once the
    // beginning has succeeded, so a DbBusy thrown there makes the next tick begin again.
    auto begun = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, parent, [&db, timer, begun] {
        try {
            if (!*begun) {
                SkuSearchIndex::beginSaltStockFill(db);
                *begun = true;
            }
            // Goes back to full pace after a busy wait has set the interval to 1000.
            timer->setInterval(0);
            if (!SkuSearchIndex::fillSaltStockStep(db))
                timer->stop();
        } catch (const DbBusy &) {
            // Another program writes the file; the next step waits a little.
            timer->setInterval(1000);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "brivana_backend_server: salt stock filling stopped: %s\n", e.what());
            timer->stop();
        }
    });
    timer->start();
}

QHostAddress hostAddress(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(host);
}

} // namespace

int main(int argc, char **argv)
{
    // The reader mode: one .xls workbook read in a process of its own, which the service
    // started with its limits. No event loop, no database.
    if (argc == 3 && std::strcmp(argv[1], XlsReader::kReaderOption) == 0)
        return XlsReader::runReaderMode(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // Set before the default path is asked for, because AppDataLocation includes the application
    // name.
    QCoreApplication::setApplicationName(QStringLiteral("brivana_backend_server"));

    const QString defaultDb = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                  .filePath(QStringLiteral("brivana_backend.sqlite3"));
    QString error;
    const auto settings = BackendSettings::parse(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                                                 defaultDb, defaultSeedDir(), &error);
    if (!settings) {
        std::fprintf(stderr, "brivana_backend_server: %s\n%s", qPrintable(error), qPrintable(BackendSettings::usage()));
        return 2;
    }
    if (settings->showHelp) {
        std::fprintf(stdout, "%s", qPrintable(BackendSettings::usage()));
        return 0;
    }
    const QHostAddress address = hostAddress(settings->host);
    if (address.isNull()) {
        std::fprintf(stderr, "brivana_backend_server: not a listen address: %s\n", qPrintable(settings->host));
        return 2;
    }

    // Declared before the server and the listener that are given it, so it is destroyed after
    // them.
    Database db;
    try {
        db.open(settings->dbPath);
        if (settings->seed) {
            // The demo's expiries, past bills and drafts count from the day it is loaded.
            const int written =
                SeedLoader::loadIfEmpty(db, settings->seedDir, settings->seedDate.value_or(QDate::currentDate()));
            if (written > 0)
                std::fprintf(stderr, "brivana_backend_server: demo data loaded (%d records)\n", written);
        }
        applyMailSettings(db, *settings);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "brivana_backend_server: %s\n", e.what());
        return 1;
    }

    ServerOptions options;
    options.idleTimeoutMs = settings->idleTimeoutMs;
    options.sessionBodyBytes = settings->maxUploadBytes;
    options.jsonBodyBytes = settings->maxJsonBytes;
    options.heldBodyBytes = settings->heldBodyBytes();
    options.rateLimits = settings->rateLimits;
    BackendServer server(db, options);
    registerAllHandlers(server);
    const quint16 port = server.listen(address, settings->port);
    if (port == 0) {
        std::fprintf(stderr, "brivana_backend_server: cannot listen on %s port %u\n", qPrintable(settings->host),
                     static_cast<unsigned>(settings->port));
        return 1;
    }
    // No step runs until app.exec() below, since the timer needs the event loop.
    fillSaltStockInSteps(db, &app);
    MongoWireListener mongo(db);
    if (settings->mongoPort != 0) {
        const quint16 mongoPort = mongo.listen(address, settings->mongoPort);
        if (mongoPort == 0) {
            std::fprintf(stderr, "brivana_backend_server: cannot listen on %s MongoDB port %u: %s\n",
                         qPrintable(settings->host), static_cast<unsigned>(settings->mongoPort),
                         qPrintable(mongo.errorString()));
            return 1;
        }
    }
    // Written only once the listeners are up, so a second start that fails on a taken port leaves
    // the running service's file alone. Failing to write it is only reported.
    const QString pidFile = pidFilePath(db.path());
    if (!writePidFile(pidFile))
        std::fprintf(stderr, "brivana_backend_server: cannot write %s\n", qPrintable(pidFile));
    if (!installSignalHandlers(app))
        std::fprintf(stderr, "brivana_backend_server: cannot install signal handlers\n");

    const QString shownHost = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                  : address.toString();
    if (settings->mongoPort != 0)
        std::fprintf(stdout, "brivana_backend_server MongoDB stand-in on mongodb://%s:%u/\n", qPrintable(shownHost),
                     static_cast<unsigned>(settings->mongoPort));
    std::fprintf(stdout, "brivana_backend_server listening on http://%s:%u/\n", qPrintable(shownHost),
                 static_cast<unsigned>(port));
    // Output to a pipe or file is buffered in full, so without this a program waiting for the
    // listening line might not see it while the loop runs.
    std::fflush(stdout);

    const int rc = app.exec();
    // The listener goes before the database it uses. The pid file goes last, so while it is there
    // the database may still be closing.
    mongo.close();
    db.close();
    QFile::remove(pidFile);
    return rc;
}
