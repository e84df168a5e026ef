/*
 * Finds the program that opens a file or an extension, and why the desktop's opener would have
 * none. An extension first goes to overrideFor, whose registry value settles the answer, even when
 * it is empty. Without one, the MIME type leads through xdgDefaultEntry to a .desktop file, and
 * desktopEntryProgram turns its Exec line into a program path. Each xdg-mime query runs as a
 * hidden child process with a time limit, and an entry that runs in a terminal counts as no
 * program throughout. desktopOpenerMissing walks the same chain to name the link that is missing
 * for a file or a web address.
 */
#include "platform/ShellAssoc.h"

#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/OwnFolder.h"
#include "platform/Process.h"
#include "platform/RegistryApi.h"
#include "platform/XdgMimeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace platform {

namespace {

// Each xdg-mime query is killed after this long and counts as no answer. A file lookup may run two
// of them: filetype, then default.
constexpr int kXdgTimeoutMs = 5000;
// Only the first MiB of a desktop entry is read, so an Exec line after it is never seen.
constexpr qint64 kMaxDesktopEntryBytes = 1024 * 1024;

// The override of the extension: nothing when the table has no entry for it,
// or, for a user, when the hive is not the user's own (every account that may
// write it could name a program of theirs there).
std::optional<QString> overrideFor(const QString& extension, AssociationsFor who = AssociationsFor::User) {
    // A user's lookup skips the table unless the program folder is the user's own, and falls
    // through to xdg. Service lookups read it wherever it is.
    if (who == AssociationsFor::User && !isOwnProgramFolder()) return std::nullopt;
    RegKeyHandle key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kFileAssociationsKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    quint32 type = 0;
    quint32 size = 0;
    // The first call asks only for the type and size; the second reads the data. A missing key or
    // value gives nullopt, so xdg decides.
    if (RegQueryValueEx(key.get(), extension, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    QByteArray data;
    if (RegQueryValueEx(key.get(), extension, &type, &data, &size) != ERROR_SUCCESS) return std::nullopt;
    // A value that is not text counts as present but empty: no association, and xdg is never
    // asked.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return QString();
    // The text ends at its first NUL and is trimmed, so a value of only spaces also means no
    // association.
    const qsizetype nul = data.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? data.left(nul) : data).trimmed();
}

// One answer line of xdg-mime; empty when it is missing, fails or hangs.
QString xdgMimeQuery(const QStringList& arguments) {
    Process child;
    ProcessOptions options;
    options.captureOutput = true;
    options.hidden = true;
    try {
        child.start(QStringLiteral("xdg-mime"), arguments, options);
    } catch (const Error&) {
        return QString();
    }
    // A query that hangs is killed rather than left running, and gives an empty answer.
    if (!child.waitForFinished(kXdgTimeoutMs)) {
        child.kill();
        return QString();
    }
    if (child.exitCode() != 0) return QString();
    // Only the first line of the output is the answer, such as a MIME type or a desktop id.
    return QString::fromLocal8Bit(child.readOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QByteArray desktopEntryText(const QString& desktopFile) {
    QFile f(desktopFile);
    // An empty path (no entry found) or an unreadable file gives empty text, which every reader
    // here takes as no program.
    if (desktopFile.isEmpty() || !f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.read(kMaxDesktopEntryBytes);
}

QString xdgDefaultProgram(const QString& mimeType) {
    return desktopEntryProgram(desktopEntryText(xdgDefaultEntry(mimeType)));
}

// The value of a key of the "[Desktop Entry]" group.
QString desktopEntryValue(const QByteArray& desktopFileText, const QString& key) {
    bool inEntry = false;
    // Group headers switch inEntry, so keys of other groups, such as a [Desktop Action ...] group,
    // are ignored.
    for (const QByteArray& rawLine : desktopFileText.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that start with '='. The first matching key wins: "Terminal = true"
        // gives "true", and a localized "Name[de]" never matches "Name".
        if (inEntry && eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return QString();
}

// Why no usable program opens the MIME type; empty when one does.
QString noUsableEntry(const QString& mimeType, const QString& what) {
    // The checks run in order: no entry, an entry that runs in a terminal, then an entry whose
    // program is not found.
    const QString entry = xdgDefaultEntry(mimeType);
    if (entry.isEmpty())
        return QStringLiteral("no program is set up on this desktop to open %1 (\"xdg-mime query default %2\" "
                              "names none)")
            .arg(what, mimeType);
    const QByteArray text = desktopEntryText(entry);
    if (desktopEntryRunsInTerminal(text))
        return QStringLiteral("the program set up to open %1 (%2) runs in a terminal").arg(what, QFileInfo(entry).fileName());
    if (desktopEntryProgram(text).isEmpty())
        return QStringLiteral("the program set up to open %1 (%2) is not installed").arg(what, QFileInfo(entry).fileName());
    return QString();
}

// A browser xdg-open starts by name when no type names one.
bool knownBrowserOnPath() {
    // Any non-empty $BROWSER counts, without checking the program it names.
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    for (const char* name : {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                             "google-chrome", "epiphany", "konqueror"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) return true;
    return false;
}

QString xdgAssociation(const QString& filePath) {
    // An empty filetype answer ends with no program, because xdgDefaultEntry returns empty for an
    // empty type.
    return xdgDefaultProgram(xdgMimeQuery({QStringLiteral("query"), QStringLiteral("filetype"), filePath}));
}

}  // namespace

QString xdgDefaultEntry(const QString& mimeType) {
    if (mimeType.isEmpty()) return QString();
    // The user's lists answer first; xdg-mime then knows what a desktop keeps
    // in a configuration of its own.
    const QString desktopFile = xdgDefaultDesktopEntry(mimeType);
    if (!desktopFile.isEmpty()) return desktopFile;
    const QString desktopId = xdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (desktopId.isEmpty()) return QString();
    // xdg-mime names a desktop id such as "name.desktop", which is then looked up in the
    // applications folders; the result is empty when none has it.
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
}

bool desktopEntryRunsInTerminal(const QByteArray& desktopFileText) {
    // The comparison ignores case, so "True" counts too; a missing key gives empty text and so
    // false.
    return desktopEntryValue(desktopFileText, QStringLiteral("Terminal")).compare(QLatin1String("true"),
                                                                                 Qt::CaseInsensitive) == 0;
}

QString desktopOpenerMissing(const QString& urlOrPath) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QStringLiteral("the desktop's opener xdg-open (xdg-utils) is not installed");
    const QUrl url = QUrl::fromUserInput(urlOrPath);
    if (!url.isLocalFile()) {
        const QString scheme = url.scheme().toLower();
        const QString byScheme = noUsableEntry(QStringLiteral("x-scheme-handler/") + scheme, scheme +
                                                                                            QStringLiteral(" addresses"));
        // Any one of these suffices: the scheme's program, the program for web pages, or a browser
        // found by name. Only when all three fail is the scheme's reason returned.
        if (byScheme.isEmpty() || noUsableEntry(QStringLiteral("text/html"), QStringLiteral("web pages")).isEmpty() ||
            knownBrowserOnPath())
            return QString();
        return byScheme;
    }
    const QString path = url.toLocalFile();
    // The type is judged by name and content; a file nobody knows gets the default type, which is
    // queried like any other.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QString missing = noUsableEntry(type.name(), QStringLiteral("%1 files").arg(type.name()));
    if (missing.isEmpty()) return QString();
    // xdg-open hands a web page it has no program for to a browser.
    if (type.inherits(QStringLiteral("text/html")) && knownBrowserOnPath()) return QString();
    return missing;
}

QString desktopEntryProgram(const QByteArray& desktopFileText) {
    if (desktopEntryRunsInTerminal(desktopFileText)) return QString();
    bool inEntry = false;
    for (const QByteArray& rawLine : desktopFileText.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Testing the prefix and then the exact key skips a line such as "ExecX=". The first Exec
        // line of the group decides, and a command that will not split ends the search with empty
        // instead of trying a later line.
        if (!inEntry || !line.startsWith(QLatin1String("Exec"))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec")) continue;
        const SplitCommand split = splitCommandLine(line.mid(eq + 1));
        if (!split.ok() || split.arguments.isEmpty()) return QString();
        const QString program = split.arguments.first();
        // If the Exec command splits to the first word "gedit", the result is that name's path on
        // PATH, or empty when it is not there.
        if (QFileInfo(program).isAbsolute()) return program;
        return QStandardPaths::findExecutable(program);
    }
    return QString();
}

long FindExecutable(const QString& file, const QString& directory, QString* result) {
    if (result) result->clear();
    QString path = file;
    // The directory only prefixes a relative path; an absolute one is used as it is.
    if (!directory.isEmpty() && QFileInfo(path).isRelative()) path = QDir(directory).filePath(path);
    const QFileInfo info(path);
    // SE_ERR_FNF covers both an empty name and a path that is no file; a folder counts as missing.
    if (file.isEmpty() || !info.isFile()) return SE_ERR_FNF;

    const QString suffix = info.suffix();
    // The suffix is taken after the last dot: "run.tar.gz" looks up ".gz", while "README" has no
    // extension and goes straight to xdg.
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString program;
    // An override that exists, even an empty one, keeps xdg from being asked. This lookup is
    // always a user's.
    if (const std::optional<QString> fixed = extension.isEmpty() ? std::nullopt : overrideFor(extension))
        program = *fixed;
    else
        program = xdgAssociation(info.absoluteFilePath());
    if (program.isEmpty()) return SE_ERR_NOASSOC;
    if (result) *result = program;
    return kFindExecutableFound;
}

long FindAssociatedProgram(const QString& extension, QString* result, AssociationsFor who) {
    if (result) result->clear();
    // "." alone and a name without its dot, such as "html", have no association.
    if (!extension.startsWith(QLatin1Char('.')) || extension.size() < 2) return SE_ERR_NOASSOC;
    QString program;
    if (const std::optional<QString> fixed = overrideFor(extension, who)) {
        program = *fixed;
    } else {
        // ".html" becomes "file.html", matched by extension only, so no file is read.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + extension, QMimeDatabase::MatchExtension);
        // The default type (unknown extension) gives no program rather than the program for
        // arbitrary data.
        if (type.isValid() && !type.isDefault()) program = xdgDefaultProgram(type.name());
    }
    if (program.isEmpty()) return SE_ERR_NOASSOC;
    if (result) *result = program;
    return kFindExecutableFound;
}

}  // namespace platform
