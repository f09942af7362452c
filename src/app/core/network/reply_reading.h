#pragma once

#include "core/network/api_constants.h"
#include "core/network/http_response.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <chrono>

class QNetworkReply;

// The parts of sending a request that every client call shares.
namespace ReplyReading {

QNetworkRequest makeRequest(const QString &uri, const HeaderMap &headers);

// Aborts the request when the caller's time-out passes first; 0 waits for ever.
void armTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout);

// Reads the body as it arrives, for take(); call it right after sending.
void collectBody(QNetworkReply *reply);
// What collectBody has not read yet of a finished reply, a step per turn of the event loop.
// HttpTransportError when the reply is destroyed meanwhile.
QCoro::Task<void> drain(QNetworkReply *reply);

// A reply with an HTTP status is a reply; anything else is a transport failure
// (HttpTransportError, timedOut() when the time-out aborted it). Deletes the reply later.
HttpResponse take(QNetworkReply *reply, std::chrono::milliseconds timeout);

} // namespace ReplyReading
