/*
 * Builds the multipart/form-data body of a search as Windows-1252 bytes. buildSearchForm turns the
 * task's parameter set into the form head once; buildSearchTitle then adds, per data file, the COM
 * part with the finished title and the opening of the FILE part, after which the peak list is
 * written. getFormValue reads one field back from the peak list or from the head. The two builders
 * and readWholeFile catch their errors, log them with a TVS code and return nothing or empty
 * bytes.
 */
#include "search/SearchForm.h"

#include "common/StringBuilder.h"
#include "convert/PeakListCache.h"
#include "common/ParameterFile.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"

#include <QFile>

namespace tavrelsvc {

namespace {

const QByteArray kCrLf = "\r\n";
// getFormValue searches for this same text plus the escaped name and closing quote, so both must
// build a header the same way.
const QByteArray kDisposition = "Content-Disposition: form-data; name=\"";

// Every check runs on these converted bytes, so it sees exactly what would go on the wire.
QByteArray bytes(const QString& text) { return platform::toCp1252(text); }

// Throws rather than returns, so the builder's catch logs the problem and no form is produced.
void refuseBoundary(const QString& value, const QString& what) {
    if (holdsFormBoundary(bytes(value)))
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              what + QStringLiteral(" holds the search form's boundary text; it cannot be sent"));
}

// The first occurrence of `placeholder`, letter case ignored, becomes `value`.
void replaceFirst(QString& title, const QString& placeholder, const QString& value) {
    // Only the first match is replaced: with Data_file "a.mgf", "<DataFileName> and
    // <datafilename>" becomes "a.mgf and <datafilename>".
    const qsizetype at = title.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0) title.replace(at, placeholder.size(), value);
}

}  // namespace

QByteArray searchFormPart(const QString& name, const QString& value) {
    // The name is escaped but the value goes as it is; the builders run refuseBoundary on
    // parameter lines and the title before they become values.
    return "--" + SearchFormBoundary + kCrLf + kDisposition + formHeaderText(name) + '"' + kCrLf + kCrLf + bytes(value) +
           kCrLf;
}

QByteArray formHeaderText(const QString& text) {
    QByteArray out = bytes(text);
    // None of the replacements holds a character that another one replaces, so their order does
    // not matter: a"b becomes a%22b.
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

bool holdsFormBoundary(QByteArrayView bytes) { return bytes.contains(QByteArray("--" + SearchFormBoundary)); }

std::pair<QString, QString> splitPlaceholder(const QString& entry) {
    // Splits at the first NUL only; "<user>" + NUL + "Ann" gives ("<user>", "Ann"), and an entry
    // without a NUL gives an empty value.
    const qsizetype nul = entry.indexOf(QChar(0));
    if (nul < 0) return {entry, QString()};
    return {entry.left(nul), entry.mid(nul + 1)};
}

std::optional<SearchFormHeadResult> buildSearchForm(const SearchFormInput& in, const SearchJobContext& job) {
    try {
        common::clsStringBuilder form;
        form.add(searchFormPart(QStringLiteral("FORMVER"), QStringLiteral("1.01")));
        if (in.sorvex_user_id) form.add(searchFormPart(QStringLiteral("USERID"), QString::number(in.taskUserId)));
        // An empty import_filter never equals a filter, so no part is added.
        if (in.import_filter == common::FilterQuellmark && in.multiSiteMods)
            form.add(searchFormPart(QStringLiteral("MULTI_SITE_MODS"), QStringLiteral("1")));

        const common::ParameterFileLines file =
            common::readParameterFileLines(in.parameter_set, common::ParameterLineRule::RejectLinesWithoutEquals);
        if (!file.ok()) throw file.error->toError();
        SearchFormHeadResult out;
        for (const common::ParameterLine& line : file.lines) {
            QString value = line.value;
            // The whole key=value text is checked, so a boundary in either the key or the value
            // stops the form.
            refuseBoundary(line.key + QLatin1Char('=') + value, QStringLiteral("The parameter line ") + line.key);
            // The COM line is kept as the title template rather than sent; buildSearchTitle writes
            // the COM part with the finished title. With several COM lines the last one wins.
            if (line.key == common::ParamKey::COM) {
                out.TitleTemplate = value;
                continue;
            }
            if (line.key == common::ParamKey::QUANTITATION) out.QuantitationMethod = value;
            // Only a value that equals a placeholder name exactly is swapped: USERNAME=<user> with
            // "<user>" + NUL + "Ann" sends Ann. The first matching entry wins.
            if (line.key == common::ParamKey::USERNAME || line.key == common::ParamKey::USEREMAIL) {
                for (const QString& entry : in.ActionPlaceholders) {
                    const auto [name, replacement] = splitPlaceholder(entry);
                    if (name == value) {
                        value = replacement;
                        break;
                    }
                }
            }
            form.add(searchFormPart(line.key, value));
        }
        out.SearchFormHead = form.GetContent();
        return out;
    } catch (const std::exception& e) {
        // Logged with the data file " " because the head belongs to the task, not to one file.
        job.logTask(EventError, platform::errorReport(QStringLiteral("(TVS1015) "), e));
    }
    return std::nullopt;
}

std::optional<SearchTitleResult> buildSearchTitle(const SearchTitleInput& in, const QByteArray& SearchHeader,
                                                  const SearchJobContext& job) {
    try {
        SearchTitleResult out;
        out.FileComment = in.file_comment.isNull() ? QString() : in.file_comment.toString();
        QString title;
        // Template "Run <datafilename>" and comment "x" give "Run <datafilename> (x)", which
        // becomes "Run a.raw (x)" below.
        if (!in.TitleTemplate.isEmpty() && !out.FileComment.isEmpty())
            title = in.TitleTemplate + QStringLiteral(" (") + out.FileComment + QLatin1Char(')');
        else if (!in.TitleTemplate.isEmpty())
            title = in.TitleTemplate;
        else
            title = out.FileComment;

        // Action placeholders go first, so a value holding "<datafilename>" is itself replaced
        // next. An empty name is skipped because it would match at position 0.
        for (const QString& entry : in.ActionPlaceholders) {
            const auto [name, value] = splitPlaceholder(entry);
            if (!name.isEmpty()) replaceFirst(title, name, value);
        }
        replaceFirst(title, QStringLiteral("<datafilename>"), in.Data_file);
        replaceFirst(title, QStringLiteral("<datafilepath>"), in.Data_path);
        // When there is no peak list or the sample number is not above 0, the placeholder stays in
        // the title.
        if (!in.peak_list.isNull() && !in.peak_list.toString().isEmpty())
            replaceFirst(title, QStringLiteral("<cachedpeaklist>"), in.peak_list.toString());
        if (!in.sample_number.isNull() && in.sample_number.toLongLong() > 0)
            replaceFirst(title, QStringLiteral("<samplenumber>"), QString::number(in.sample_number.toLongLong()));
        out.Search_title = title;
        refuseBoundary(title, QStringLiteral("The search title"));
        // A follow-up sends the path as a plain value, so it is checked here; otherwise it goes
        // into the filename header through formHeaderText.
        if (in.CurrentMethod == kFollowUpMethod) refuseBoundary(in.Data_path, QStringLiteral("The data file's path"));

        common::clsStringBuilder prefix;
        prefix.add(in.SearchFormHead);
        prefix.add(searchFormPart(common::ParamKey::COM, title));
        const QByteArray open = "--" + SearchFormBoundary + kCrLf + kDisposition + "FILE\"";
        if (in.CurrentMethod != kFollowUpMethod) {
            // The header is closed and SearchHeader starts the file content; no CRLF ends it,
            // because the peak list follows the prefix.
            prefix.add(open + "; filename=\"" + formHeaderText(in.Data_path) + '"' + kCrLf + kCrLf + SearchHeader);
        } else {
            // A follow-up's FILE part holds the data path itself and is closed here.
            prefix.add(open + kCrLf + kCrLf + bytes(in.Data_path) + kCrLf);
        }
        out.SearchFormPrefix = prefix.GetContent();
        return out;
    } catch (const std::exception& e) {
        job.log(EventError, platform::errorReport(QStringLiteral("(TVS1034) "), e));
    }
    return std::nullopt;
}

QString getFormValue(const QString& name, const QByteArray& text, const QByteArray& SearchFormHead) {
    // CRLF is used when it appears anywhere in text, otherwise LF. Keys match in any letter case
    // and the value keeps its own: "CHARGE=2+\r\nTOL=1" asked for "tol" gives "1".
    const QByteArray eol = text.contains(kCrLf) ? kCrLf : QByteArray("\n");
    const QByteArray key = bytes(name).toLower() + '=';
    const QByteArray lower = text.toLower();
    // Looking for the line end plus the key keeps "TOL" from matching the tail of "ITOL=".
    qsizetype at = lower.indexOf(eol + key);
    if (at >= 0) at += eol.size();
    else if (lower.startsWith(key)) at = 0;
    if (at >= 0) {
        const qsizetype start = at + key.size();
        const qsizetype end = text.indexOf(eol, start);
        return platform::fromCp1252(text.mid(start, end < 0 ? -1 : end - start));
    }
    const QByteArray header = (kDisposition + formHeaderText(name) + '"').toLower();
    const qsizetype found = SearchFormHead.toLower().indexOf(header);
    if (found < 0) return QString();
    const qsizetype lineEnd = SearchFormHead.indexOf(kCrLf, found);
    if (lineEnd < 0) return QString();
    // Skips the header's CRLF and the empty line's CRLF; the value runs to the next CRLF, and a
    // head cut short gives "".
    const qsizetype start = lineEnd + 4;
    const qsizetype end = SearchFormHead.indexOf(kCrLf, start);
    if (end < 0) return QString();
    return platform::fromCp1252(SearchFormHead.mid(start, end - start));
}

QByteArray readWholeFile(const QString& path, const SearchJobContext& job) {
    try {
        const qint64 length = textFileLength(path);
        // A length of 0 or less returns empty without a log line.
        if (length <= 0) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Error(platform::errnum::FileNotFound, file.errorString() + QStringLiteral(": ") + path);
        const QByteArray content = file.read(length);
        // A short read is an error, so part of a file is never returned.
        if (content.size() != length)
            throw platform::Error(platform::errnum::InputPastEndOfFile,
                                  QStringLiteral("Input past end of file: ") + path);
        return content;
    } catch (const platform::Error& e) {
        job.log(EventError, e.report(QStringLiteral("(TVS1068) ")));
    }
    return {};
}

}  // namespace tavrelsvc
