#pragma once

class QNetworkAccessManager;

// The one source of HTTP clients in the process. Certificates are checked
// against the system's trusted roots; a failing one fails the request.
class PostHttpOverrides {
public:
    static void install();
    static QNetworkAccessManager *createHttpClient();
};
