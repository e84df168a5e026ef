/*
 * Builds the command line that runs the Quellmark quantitation program on a project, and reads the
 * first text line of a UTF-16 file. quellmarkQuantCommand picks import-only or quantitation from
 * the request and fills in the arguments; text() joins the program and those arguments into one
 * quoted string.
 */
#include "convert/ImportQuellmarkQuant.h"

#include "platform/Process.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tavrelsvc {

// The program is always quoted. An argument is quoted only when it is empty or holds a space, so
// an empty argument still shows as "" and keeps its place.
QString QuellmarkQuantCommand::text() const {
    QStringList parts{QLatin1Char('"') + program + QLatin1Char('"')};
    for (const QString& a : arguments)
        parts << (a.isEmpty() || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

QuellmarkQuantCommand quellmarkQuantCommand(const QuellmarkQuantRequest& r) {
    QuellmarkQuantCommand c;
    c.program = r.program;
    // Import only when the request cannot quantitate, when quantitation is "0", or when the method
    // is empty or "none" in any letter case.
    c.importOnly = !r.canQuantitate || r.quantitation == u"0" || r.quantitationMethod.isEmpty() ||
                   r.quantitationMethod.toLower() == u"none";
    c.arguments << platform::fileArgument(r.projectPath) << QStringLiteral("-batch");
    if (!c.importOnly)
        c.arguments << QStringLiteral("-quantitate") << (r.quantitation == u"-1" ? QString() : r.quantitation);
    c.arguments << QStringLiteral("-task_id") << r.taskId << QStringLiteral("-e") << platform::fileArgument(quellmarkErrorFile(r.projectPath))
                << QStringLiteral("-loglevel") << QStringLiteral("7");
    // The user name goes into the arguments only when the program accepts a login. The password is
    // kept apart from the argument list.
    if (!r.userName.isEmpty() && r.acceptsLogin) {
        c.arguments << QStringLiteral("-username") << r.userName;
        c.password = r.password;
    }
    return c;
}

QString firstUtf16Line(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = file.readAll();
    // Little-endian is assumed unless the bytes start with FE FF. Any U+FEFF still at the front
    // after decoding is removed.
    auto encoding = QStringConverter::Utf16LE;
    if (bytes.startsWith("\xfe\xff")) encoding = QStringConverter::Utf16BE;
    QStringDecoder decode(encoding);
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    // The line ends at the first CR or LF. A file with neither gives its whole text, and a file
    // that cannot be opened gives an empty string.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end >= 0 ? text.left(end) : text;
}

}  // namespace tavrelsvc
