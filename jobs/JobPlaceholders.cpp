/*
 * Builds and applies placeholder substitutions for a job's actions. Values for the task, host and
 * server user are kept as NUL-joined strings in actionPlaceholders_ and split back into
 * PlaceholderEntry pairs on demand. Entries for the current file and for results are built fresh
 * on each call. Each placeholder replaces only its first case-insensitive match, either in one
 * text or in the first argument of a list that holds it. BuildPlaceholders must run before
 * actionPlaceholderEntries can return anything.
 */
#include "jobs/JobPlaceholders.h"

#include "jobs/JobErrors.h"
#include "jobs/clsJob.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"

namespace tavrelsvc {

QString joinPlaceholderEntry(const QString& placeholder, const QString& value) {
    return placeholder + QChar(0) + value;
}

PlaceholderEntry splitPlaceholderEntry(const QString& entry) {
    const qsizetype at = entry.indexOf(QChar(0));
    // An entry with no separator becomes a placeholder with an empty value, and a value that holds
    // further NULs is kept whole.
    if (at < 0) return {entry, QString()};
    return {entry.left(at), entry.mid(at + 1)};
}

namespace {
// With `asOperand`, a value that would open the text with "-" is written
// "./" first, so that the command it is an argument of never reads it as
// an option: for a file name or a relative path that names the same file.
bool replaceFirst(QString& text, const PlaceholderEntry& entry, bool asOperand = false) {
    // An empty placeholder would match at index 0 of every text, so it replaces nothing.
    if (entry.placeholder.isEmpty()) return false;
    const qsizetype at = text.indexOf(entry.placeholder, 0, Qt::CaseInsensitive);
    if (at < 0) return false;
    // The prefix applies only when the value lands at the argument's start: "<datafilename>"
    // holding "-x.raw" becomes "./-x.raw", while "in=<datafilename>" stays "in=-x.raw".
    const bool wouldBeOption = asOperand && at == 0 && entry.value.startsWith(QLatin1Char('-'));
    text.replace(at, entry.placeholder.size(), wouldBeOption ? QStringLiteral("./") + entry.value : entry.value);
    return true;
}
}  // namespace

void substituteFirstOccurrences(QString& text, const QList<PlaceholderEntry>& entries) {
    // A placeholder that appears twice keeps its second copy, and entries are applied in list
    // order.
    for (const auto& entry : entries) replaceFirst(text, entry);
}

void substituteFirstOccurrences(QStringList& arguments, const QList<PlaceholderEntry>& entries) {
    for (const auto& entry : entries) {
        // Arguments are tried in order, and the first one that takes the value ends the search, so
        // each placeholder fills at most one argument.
        for (QString& argument : arguments)
            if (replaceFirst(argument, entry, true)) break;
    }
}

QList<PlaceholderEntry> resultPlaceholderEntries(const QString& resultFilePath, const QString& resultUrl) {
    // The name is whatever follows the last '/', so "out/a.dat" gives "a.dat", and a path with no
    // '/' is its own name.
    const qsizetype slash = resultFilePath.lastIndexOf(QLatin1Char('/'));
    return {{QStringLiteral("<resulturl>"), resultUrl},
            {QStringLiteral("<resultfilepath>"), resultFilePath},
            {QStringLiteral("<resultfilename>"), slash < 0 ? resultFilePath : resultFilePath.mid(slash + 1)}};
}

void clsJob::BuildPlaceholders() {
    // The throw comes after the first five entries, so a missing task user leaves those five in
    // place and only the server-user entries are absent.
    actionPlaceholders_.clear();
    try {
        actionPlaceholders_ << joinPlaceholderEntry(QStringLiteral("<taskname>"), settings_.task_label)
                            << joinPlaceholderEntry(QStringLiteral("<parameters>"), settings_.parameter_set)
                            << joinPlaceholderEntry(QStringLiteral("<localhost>"), LocalComputerName)
                            << joinPlaceholderEntry(QStringLiteral("<localuser>"), LocalUserName)
                            << joinPlaceholderEntry(QStringLiteral("<gkr_user_name>"), gkrUserName_);
        const std::optional<common::ServerUser> user = sessionState().taskUser();
        // The throw lands in the catch below and is logged as TVS1028, without stopping the job.
        if (!user)
            throw platform::Error(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        actionPlaceholders_ << joinPlaceholderEntry(QStringLiteral("<sorvex_user_id>"), QString::number(user->user_id))
                            << joinPlaceholderEntry(QStringLiteral("<sorvex_user_name>"), user->user_name)
                            << joinPlaceholderEntry(QStringLiteral("<sorvex_user_full_name>"), user->full_name)
                            << joinPlaceholderEntry(QStringLiteral("<sorvex_user_email>"), user->email);
    } catch (const std::exception& e) {
        log(EventError, jobErrorText(QStringLiteral("(TVS1028) "), e), false);
    }
}

QList<PlaceholderEntry> clsJob::actionPlaceholderEntries() const {
    QList<PlaceholderEntry> out;
    for (const QString& entry : actionPlaceholders_) out << splitPlaceholderEntry(entry);
    return out;
}

QList<PlaceholderEntry> clsJob::filePlaceholderEntries() const {
    QList<PlaceholderEntry> out;
    // An empty file or path leaves its placeholder out, so that text stays unreplaced in the
    // action.
    if (!dataFile_.isEmpty()) out << PlaceholderEntry{QStringLiteral("<datafilename>"), dataFile_};
    if (!dataPath_.isEmpty()) out << PlaceholderEntry{QStringLiteral("<datafilepath>"), dataPath_};
    // The stored peak list is the fallback; a standing row's peak_list overrides it, and a read
    // error keeps the fallback.
    QString peakList = files_.file().StoredPeakList;
    qint64 sample = 0;
    // The current file's row while a file is worked on; none once the
    // task's files are done (a walk went past it).
    try {
        if (const std::optional<QVariant> stored = files_.standingValue(QStringLiteral("peak_list"))) {
            peakList = stored->toString();
            sample = files_.standingValue(QStringLiteral("sample_number")).value_or(QVariant()).toLongLong();
        }
    } catch (const platform::Error&) {
    }
    if (!peakList.isEmpty()) out << PlaceholderEntry{QStringLiteral("<cachedpeaklist>"), peakList};
    // A missing or NULL sample_number reads as 0, and only positive numbers are offered, so the
    // merged list's -1 never appears.
    if (sample > 0) out << PlaceholderEntry{QStringLiteral("<samplenumber>"), QString::number(sample)};
    return out;
}

}  // namespace tavrelsvc
