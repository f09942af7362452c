/*
 * Resolves the service's base addresses and keeps the shared header maps. onlineURL() prefers the
 * override, then the environment variable, then the build default, while URL() puts a local
 * override before all of them. The results pass through withSlash(), so callers append a path
 * directly.
 */
#include "core/network/api_constants.h"

#include "core/session/session_context.h"

namespace {
QString withSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString &baseOverride()
{
    static QString url;
    return url;
}

QString &localOverride()
{
    static QString url;
    return url;
}

std::unique_ptr<HeaderMap> &headers()
{
    static std::unique_ptr<HeaderMap> map;
    return map;
}
} // namespace

QString ApiConstants::onlineURL()
{
    if (!baseOverride().isEmpty())
        return baseOverride();
    // Read on each call; an empty variable counts as unset.
    if (const QByteArray env = qgetenv("BRIVANA_BASE_URL"); !env.isEmpty())
        return withSlash(QString::fromUtf8(env));
    return withSlash(QStringLiteral(BRIVANA_DEFAULT_BASE_URL));
}

QString ApiConstants::URL()
{
    if (!localOverride().isEmpty())
        return localOverride();
    return onlineURL();
}

void ApiConstants::setBaseUrl(const QString &url)
{
    baseOverride() = url.isEmpty() ? QString() : withSlash(url);
    // Dropped so that URL() follows the new base at once; a local address must therefore be set
    // after the base.
    localOverride().clear();
}

void ApiConstants::setLocalUrl(const QString &url)
{
    localOverride() = url.isEmpty() ? QString() : withSlash(url);
}

QString ApiConstants::applicationName()
{
    return QStringLiteral("BRIVANA_WEB_APP:") + QStringLiteral(BRIVANA_APP_VERSION);
}

HeaderMap &ApiConstants::prodDBHeaders()
{
    auto &map = headers();
    if (!map) {
        map = std::make_unique<HeaderMap>();
        map->insert(QStringLiteral("environment"), QStringLiteral("prod"));
        map->insert(QStringLiteral("application"), applicationName());
        // The store ID is copied when the map is first built; a later change in SessionContext
        // does not reach this entry by itself.
        map->insert(QStringLiteral("storeID"), SessionContext::currentStoreID);
    }
    return *map;
}

const HeaderMap &ApiConstants::auxHeaders()
{
    static const HeaderMap aux{{QStringLiteral("test"), QStringLiteral("aux")}};
    return aux;
}

HeaderMap ApiConstants::auxHeaderCopy()
{
    HeaderMap copy = prodDBHeaders();
    for (auto it = auxHeaders().cbegin(); it != auxHeaders().cend(); ++it)
        if (!copy.contains(it.key()))
            copy.insert(it.key(), it.value());
    return copy;
}

void ApiConstants::resetHeadersForTesting()
{
    // References obtained earlier from prodDBHeaders() dangle after this; its next call builds a
    // fresh map.
    headers().reset();
}
