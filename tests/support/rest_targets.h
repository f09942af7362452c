#pragma once

#include "backend/backend_test_client.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "support/backend_process.h"

#include <QHostAddress>
#include <QTcpServer>

// A loopback port that nobody listens on right now.
inline quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    quint16 port = 9; // discard: closed on a test machine
    if (probe.listen(QHostAddress::LocalHost))
        port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback base address that nobody listens on: every request to it fails at once.
inline QString unreachableBaseUrl()
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(unusedLoopbackPort());
}

// Points the app's REST client at the stand-in with a session of the demo
// owner on the store, as sign-in leaves the shared headers.
inline bool useStandInSession(const BackendProcess &backend, const QString &storeID = kDemoStore)
{
    BackendTestClient client(backend.baseUrl());
    const Headers session = client.sessionHeaders(kDemoPhone, storeID);
    ApiConstants::setBaseUrl(backend.baseUrl());
    SessionContext::currentStoreID = storeID;
    for (const auto &header : session)
        ApiConstants::prodDBHeaders().insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));
    return !ApiConstants::prodDBHeaders().value(QStringLiteral("cookie")).isEmpty();
}
