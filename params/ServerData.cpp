/*
 * Reads the server data document from the program folder and splits it into bracketed sections,
 * each with its entry lines. readServerData reads at most the reply size limit and refuses links.
 * It decodes the bytes as Windows-1252 text and hands the result to parseServerData.
 * appendListEntries and listCutWarning cap the lists built from those sections at kMaxListEntries.
 */
#include "params/ServerData.h"

#include "clientcore/ServerDocuments.h"
#include "platform/BoundedRead.h"
#include "platform/Cp1252.h"
#include "platform/Inet.h"

#include <QDir>

namespace tavrel {

namespace {

// The document is the server's reply as the client took it: never more.
constexpr qint64 kServerDataFileLimit = platform::kMaxReplyBytes;

// Only spaces are stripped; tabs and other whitespace stay part of the line.
QString trimBlanks(QStringView line) {
    qsizetype start = 0, end = line.size();
    while (start < end && line[start] == u' ') ++start;
    while (end > start && line[end - 1] == u' ') --end;
    return line.mid(start, end - start).toString();
}

// The record's quotes: the first character of the text and the last one
// before the closing line end.
QString unquoteRecord(const QString& text) {
    // Text without an opening quote is returned as is. With one, trailing CR, LF and spaces are
    // skipped to look for a closing quote. If one is found, both quotes go and the skipped tail
    // stays; otherwise only the opening quote goes. For example, "[A]\nx" followed by \r\n becomes
    // [A]\nx\r\n.
    if (!text.startsWith(u'"')) return text;
    qsizetype end = text.size();
    while (end > 1 && (text[end - 1] == u'\n' || text[end - 1] == u'\r' || text[end - 1] == u' ')) --end;
    if (end > 1 && text[end - 1] == u'"') return text.mid(1, end - 2) + text.mid(end);
    return text.mid(1);
}

}  // namespace

QList<ServerDataSection> parseServerData(const QString& text) {
    QList<ServerDataSection> sections;
    bool taking = false;
    const QString body = unquoteRecord(text);
    for (QStringView raw : QStringView(body).split(u'\n')) {
        if (raw.endsWith(u'\r')) raw.chop(1);
        const QString line = trimBlanks(raw);
        // A line starting with "[" opens a new section, named by the whole trimmed line. The
        // non-empty lines after it are its entries until a blank line or a lone quote closes it.
        // Lines before any header, or after a close, are dropped.
        if (line.startsWith(u'[')) {
            sections.append(ServerDataSection{line, {}});
            taking = true;
        } else if (line.isEmpty() || line == QLatin1String("\"")) {
            taking = false;
        } else if (taking) {
            sections.back().entries.append(line);
        }
    }
    return sections;
}

QString serverDataPath(const QString& programFolder) {
    return QDir(programFolder).filePath(kServerDataFileName);
}

ServerDataRead readServerData(const QString& path) {
    ServerDataRead result;
    QByteArray bytes;
    QString why;
    // In the shared program folder: a link another account put there is
    // refused, never read through.
    switch (platform::readBoundedFile(path, kServerDataFileLimit, bytes, &why, platform::Links::Refuse)) {
        // A missing file gives found false with no sections and no error. A failed read gives
        // found true with the error text and no sections.
        case platform::ReadOutcome::Missing:
            return result;
        case platform::ReadOutcome::Failed:
            result.found = true;
            result.error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), why);
            return result;
        case platform::ReadOutcome::Read:
            break;
    }
    result.found = true;
    result.sections = parseServerData(platform::fromCp1252(bytes));
    return result;
}

bool appendListEntries(QStringList& list, const QStringList& entries) {
    // room is how many entries still fit, never below zero. With a limit of 10, a list holding 8
    // and 5 entries offered, 2 are appended and false is returned, which tells the caller to show
    // listCutWarning.
    const qsizetype room = std::max<qsizetype>(0, kMaxListEntries - list.size());
    list.append(entries.mid(0, room));
    return entries.size() <= room;
}

QString listCutWarning(const QString& head) {
    return QStringLiteral("Warning: Sorvex Server returned more than %1 entries in %2; only the first %1 are offered")
        .arg(QString::number(kMaxListEntries), head);
}

}  // namespace tavrel
