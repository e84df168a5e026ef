#include "common/HttpGetCore.h"

namespace common {

using namespace platform;
using namespace platform::inet;

HttpGetSettings httpGetSettings(const QString& proxyUser, const QString& proxyPassword, const QString& webUser,
                                const QString& webPassword, qint32 accessType, const QString& proxy,
                                qint32 protocol) {
    HttpGetSettings settings;
    settings.proxyUser = proxyUser;
    settings.proxyPassword = proxyPassword;
    settings.webUser = webUser;
    settings.webPassword = webPassword;
    settings.accessType = accessType;
    settings.proxy = proxy;
    settings.protocol = protocol;
    return settings;
}

// Protocol 1 gives "HTTP/1.1", and 0 gives "HTTP/1.0".
QString httpVersionText(qint32 protocol) { return QStringLiteral("HTTP/1.") + QString::number(protocol); }

QString probeObject(const QString& object) {
    // The path ends at the first "?", so a "/" in the query is ignored. "/docs/a.txt?x=/y" gives
    // "/docs/client.pl?version", and "a.txt" gives "client.pl?version".
    qsizetype pathEnd = object.indexOf(QLatin1Char('?'));
    if (pathEnd < 0) pathEnd = object.size();
    const qsizetype slash = object.lastIndexOf(QLatin1Char('/'), pathEnd - 1);
    return (slash < 0 ? QString() : object.left(slash + 1)) + QStringLiteral("client.pl?version");
}

void setWinInetOptions(qint32 protocol) {
    // A null handle makes each option apply to the whole process.
    const HInternet none;
    InternetSetOption(none, INTERNET_OPTION_END_BROWSER_SESSION);
    InternetSetOption(none, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, 128u);
    InternetSetOption(none, INTERNET_OPTION_MAX_CONNS_PER_SERVER, 128u);
    InternetSetOption(none, INTERNET_OPTION_HTTP_VERSION, static_cast<quint32>(protocol));
}

QString lastResponseInfoText() {
    quint32 error = 0;
    QString text;
    InternetGetLastResponseInfo(error, text);
    return text;
}

QString winInetErrorText(quint32 code) {
    // For the extended error, the server's own last response text is the message.
    if (code == inet_err::ExtendedError) return lastResponseInfoText();
    QString text = FormatMessageFromWinInet(code);
    // WinInet's message table first, then the system's.
    if (text.isEmpty()) text = FormatMessageFromSystem(code);
    if (text.isEmpty()) return QStringLiteral("Error number ") + QString::number(code);
    // Drops the final two characters, the line break that formatted messages end with.
    return text.left(text.size() - 2);
}

}  // namespace common
