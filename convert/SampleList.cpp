/*
 * Reads the ANALYSIS table of a sample-list database by running the mdbtools programs mdb-tables
 * and mdb-export as child processes, then turns their CSV output into a header and rows. runTool
 * finds one program on the search path, runs it with a time limit and records whether it was
 * missing, failed to start, timed out or finished with an exit code. readAnalysis calls it twice:
 * first to see that the table exists, then to export it, and hands the export text to
 * parseExportedTable. The remaining helpers build a sample's ".pkl" path inside a folder, locate
 * the file_name column, and fill a title template from one row.
 */
#include "convert/SampleList.h"

#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrelsvc {

namespace {

// Matched case-insensitively against the listed table names and passed as is to mdb-export.
const QString kTable = QStringLiteral("ANALYSIS");
// sampleComment cuts its result to this many characters.
constexpr int kCommentLength = 255;
// One minute per tool run; a run still going after that counts as not finished.
constexpr int kReadTimeoutMs = 60000;

// missing is set only when the program is not on the search path, and ran only when it finished in
// time; in every other case exitCode stays -1 and error says why.
struct Run {
    bool missing = false;  // the program is not installed
    bool ran = false;
    int exitCode = -1;
    QByteArray output;
    QString error;
};

Run runTool(const QString& name, const QStringList& arguments) {
    Run run;
    // An empty result means no executable of that name was found, which callers report as
    // ReaderMissing rather than as a bad file.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        run.error = name + QStringLiteral(" (mdbtools) is not installed");
        run.missing = true;
        return run;
    }
    platform::ProcessOptions options;
    options.captureOutput = true;
    options.captureError = true;
    platform::Process process;
    // A failure to start arrives as an exception; its text becomes the error and ran stays false.
    try {
        process.start(program, arguments, options);
    } catch (const std::exception& e) {
        run.error = QString::fromLocal8Bit(e.what());
        return run;
    }
    if (!process.waitForFinished(kReadTimeoutMs)) {
        run.error = name + QStringLiteral(" did not finish");
        return run;
    }
    run.ran = true;
    run.exitCode = process.exitCode();
    run.output = process.readOutput();
    // Standard error is folded into one line by simplified() so it can serve directly as the error
    // message.
    run.error = QString::fromLocal8Bit(process.readError()).simplified();
    return run;
}

}  // namespace

// Any failure before the table check leaves status at Result's own default, except a missing tool,
// which always gives ReaderMissing.
SampleListReader::Result MdbSampleListReader::readAnalysis(const QString& path) {
    Result result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("File not found: ") + path;
        return result;
    }
    // "-1" makes mdb-tables print one table name per line, which the split on '\n' below relies
    // on.
    const Run tables = runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), platform::fileArgument(path)});
    if (tables.missing) {
        result.status = Status::ReaderMissing;
        result.error = tables.error;
        return result;
    }
    // A nonzero exit without any message on standard error is taken to mean the tool cannot read
    // the file at all.
    if (!tables.ran || tables.exitCode != 0) {
        result.error = tables.error.isEmpty() ? QStringLiteral("Not a Jet database file") : tables.error;
        return result;
    }
    // Each name is trimmed, so a trailing CR or space does not stop the match.
    bool hasTable = false;
    for (const QByteArray& name : tables.output.split('\n'))
        hasTable = hasTable || QString::fromUtf8(name).trimmed().compare(kTable, Qt::CaseInsensitive) == 0;
    // From here on a failure means the file was readable but the table was not, unless a tool
    // turns out to be missing.
    result.status = Status::TableUnavailable;
    if (!hasTable) {
        result.error = QStringLiteral("The sample list has no table ") + kTable;
        return result;
    }
    // -D and -T fix the text form of dates and date-times so exported values look the same
    // whatever the tool's defaults are; "-b strip" is passed as the binary-column mode.
    const Run exported = runTool(QStringLiteral("mdb-export"),
                                 {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"),
                                  QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("strip"),
                                  platform::fileArgument(path), kTable});
    if (exported.missing) {
        result.status = Status::ReaderMissing;
        result.error = exported.error;
        return result;
    }
    if (!exported.ran || exported.exitCode != 0) {
        result.error = exported.error.isEmpty() ? QStringLiteral("Table ") + kTable + QStringLiteral(" cannot be read")
                                                : exported.error;
        return result;
    }
    result.table = parseExportedTable(exported.output);
    result.status = Status::Read;
    return result;
}

// A small CSV reader: a quote enters quoted mode, a doubled quote inside it adds one quote, a
// comma ends a field, and CR, LF or CRLF end a record. For example, the text a,"b""c", then a line
// end, a blank line and 1 gives the records [a, b"c] and [1], because the blank line is skipped.
SampleListTable parseExportedTable(const QByteArray& csv) {
    const QString text = QString::fromUtf8(csv);
    QList<QStringList> records;
    QStringList record;
    QString field;
    // fieldStarted marks that the current field held a character or a quote, so a line holding
    // only "" still counts as one record with one empty field instead of a blank line.
    bool quoted = false, fieldStarted = false;
    const auto endField = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A CRLF pair is consumed as one line end, so the LF is not read again as a second
            // end.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            // A line end with no field started, no text and an empty record is a blank line and
            // adds nothing.
            if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
                endField();
                records << record;
                record.clear();
            }
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Text that does not end with a line end still gives its last record.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) {
        endField();
        records << record;
    }
    SampleListTable table;
    if (records.isEmpty()) return table;
    // The first record is the header; every other row is padded with empty strings or cut to its
    // width. With three columns, [1] becomes [1, "", ""] and [1, 2, 3, 4] becomes [1, 2, 3].
    table.columns = records.takeFirst();
    for (QStringList& row : records) {
        while (row.size() < table.columns.size()) row << QString();
        table.rows << row.mid(0, table.columns.size());
    }
    return table;
}

// Returns an empty string for a name that is blank or could point outside the folder (it holds
// '/', '\' or ':', or is "." or ".."); otherwise it returns folder/name.pkl.
QString samplePeakListPath(const QString& folder, const QString& fileName) {
    const QString& name = fileName;
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name == u"." || name == u"..")
        return QString();
    return QDir(folder).filePath(name + QStringLiteral(".pkl"));
}

// Tries the exact path first, then the first file in the folder, hidden ones included and taken in
// name order, whose name matches ignoring case. If nothing matches, the exact path is returned
// even though no such file exists; an empty path is passed straight back.
QString findSamplePeakList(const QString& folder, const QString& fileName) {
    const QString path = samplePeakListPath(folder, fileName);
    if (path.isEmpty() || QFileInfo(path).isFile()) return path;
    const QString wanted = QFileInfo(path).fileName();
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return path;
}

// The header is compared trimmed and ignoring case; -1 means there is no such column.
int sampleNameColumn(const QStringList& columns) {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].trimmed().compare(QLatin1String("file_name"), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// For each column that has a non-empty value, only the first "<column>" found in the template,
// ignoring case, is replaced. With template "<File_Name> run", columns [file_name] and values
// [s1], the result is "s1 run". Missing or empty values leave their placeholders in place, and an
// empty template stays empty.
QString sampleComment(const QString& titleTemplate, const QStringList& columns, const QStringList& values) {
    QString comment = titleTemplate;
    if (comment.isEmpty()) return comment;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString value = values.value(i);
        if (value.isEmpty()) continue;
        const QString placeholder = QLatin1Char('<') + columns[i] + QLatin1Char('>');
        const qsizetype at = comment.indexOf(placeholder, 0, Qt::CaseInsensitive);
        if (at >= 0) comment.replace(at, placeholder.size(), value);
    }
    return comment.left(kCommentLength);
}

}  // namespace tavrelsvc
