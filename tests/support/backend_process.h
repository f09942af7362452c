#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Starts the stand-in backend on a free loopback port with its own database file.
class BackendProcess {
public:
    BackendProcess();
    ~BackendProcess();

    // dbPath empty: a fresh file in a scratch folder. extraArgs go to the program as they are
    // (e.g. "--idle-timeout", "0.5"). The demo data keeps the dates its files write unless
    // extraArgs name a "--seed-date". Returns false on failure.
    bool start(const QString &dbPath = {}, bool seed = true, const QStringList &extraArgs = {});
    void stop();

    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/"
    QString dbPath() const { return m_dbPath; }
    QString scratchDir() const { return m_dir->path(); }
    QByteArray output() const { return m_output; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_dbPath;
    quint16 m_port = 0;
    QByteArray m_output;
};
