#pragma once

#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/http_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

struct MultipartField {
    QString name;
    QByteArray value;
};

struct MultipartFile {
    QString name;     // the form field
    QString fileName; // the name the part carries
    QByteArray bytes;
    QByteArray contentType = "application/octet-stream";
};

// File uploads: multipart/form-data on the one client factory, with exactly
// the headers given. They write no request log line and skip the response
// policy, so a refused upload never signs the user out.
class MultipartRequest {
public:
    // Throws HttpTransportError when no reply arrives (refused, broken, timed out).
    static QCoro::Task<HttpResponse> post(QString uri, HeaderMap headers, QList<MultipartField> fields,
                                          QList<MultipartFile> files,
                                          CustomHttpClient::Timeout timeout = CustomHttpClient::Timeout{0});
};
