#include "core/network/post_http_overrides.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslConfiguration>

namespace {
// The session cookie travels only in the shared header map, so that logout
// and a store switch control it in one place.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};

QNetworkAccessManager *&manager()
{
    static QNetworkAccessManager *m = nullptr;
    return m;
}
} // namespace

void PostHttpOverrides::install()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(config);
    createHttpClient();
}

QNetworkAccessManager *PostHttpOverrides::createHttpClient()
{
    auto *&m = manager();
    if (!m) {
        m = new QNetworkAccessManager();
        m->setCookieJar(new NoCookieJar(m));
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return m;
}
