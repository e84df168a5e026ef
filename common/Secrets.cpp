#include "common/Secrets.h"

#include "platform/Inet.h"
#include "platform/OleDbConnectionString.h"

namespace common {

namespace {

bool endsSessionId(QChar c) {
    static const QString ends = QStringLiteral("&#+\"'(),;<>[]{}|\\");
    return c.isSpace() || ends.contains(c);
}

// The session id after every "sessionID=" (a query field, a reply's line)
// and "+--sessionID+" (the path of a search's upload): a live session id is
// as good as the login it came from.
QString maskSessionIds(const QString& text) {
    static const QString key = QStringLiteral("sessionid");
    QString out = text;
    for (qsizetype at = out.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
         at = out.indexOf(key, at + key.size(), Qt::CaseInsensitive)) {
        if (at > 0 && (out[at - 1].isLetterOrNumber() || out[at - 1] == QLatin1Char('_'))) continue;
        const qsizetype start = at + key.size();
        if (start >= out.size() || (out[start] != QLatin1Char('=') && out[start] != QLatin1Char('+'))) continue;
        qsizetype end = start + 1;
        while (end < out.size() && !endsSessionId(out[end])) ++end;
        if (end == start + 1) continue;
        out.replace(start + 1, end - start - 1, QStringLiteral("***"));
    }
    return out;
}

}  // namespace

QString maskSecrets(const QString& text) {
    return maskSessionIds(platform::OleDbConnectionString::maskPasswords(platform::maskUrlPasswords(text)));
}

}  // namespace common
