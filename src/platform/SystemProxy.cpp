#include "platform/SystemProxy.h"

#include "core/Deployment.h"

#include <QNetworkProxyFactory>
#include <QProcessEnvironment>
#include <QUrl>

namespace {

QString lastQueryError;

// Looked at in this order: the service is reached over HTTPS, and OpenVPN
// tunnels through the proxy with CONNECT, which is what an HTTPS proxy does.
constexpr const char *Variables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy",
                                     "HTTP_PROXY",  "all_proxy",   "ALL_PROXY"};

std::optional<QString> fail(const QString &reason)
{
    lastQueryError = reason;
    return std::nullopt;
}

// The proxy text is "host:port": an IPv6 address keeps its colons apart in
// brackets, as in a URL.
QString proxyHostText(const QString &host)
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

} // namespace

QString SystemProxy::lastError()
{
    return lastQueryError;
}

std::optional<QString> SystemProxy::fromEnvironment(const QStringList &environment)
{
    QProcessEnvironment env;
    for (const QString &entry : environment) {
        const int equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    for (const char *variable : Variables) {
        const QString value = env.value(QLatin1String(variable)).trimmed();
        if (value.isEmpty())
            continue;
        // "http://user:secret@host:3128/" or just "host:3128".
        const QUrl url(value.contains(QLatin1String("://")) ? value
                                                            : QStringLiteral("http://") + value,
                       QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return fail(
                QStringLiteral("Malformed proxy setting in %1").arg(QLatin1String(variable)));
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            continue; // a SOCKS proxy is no HTTP proxy
        return url.port() < 0
                   ? proxyHostText(url.host())
                   : QStringLiteral("%1:%2").arg(proxyHostText(url.host())).arg(url.port());
    }
    return QString();
}

std::optional<QString> SystemProxy::query()
{
    lastQueryError.clear();
    const std::optional<QString> fromEnv =
        fromEnvironment(QProcessEnvironment::systemEnvironment().toStringList());
    if (!fromEnv || !fromEnv->isEmpty())
        return fromEnv;

    // The desktop's own settings, where Qt can read them.
    QUrl service;
    service.setScheme(QStringLiteral("https"));
    service.setHost(Deployment::current().serviceHost);
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(service));
    for (const QNetworkProxy &proxy : proxies) {
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty())
            return QStringLiteral("%1:%2").arg(proxyHostText(proxy.hostName())).arg(proxy.port());
    }
    return QString();
}
