/*
 * Gives each stored enum its one spelling and maps stored text back to an enum value. Each enum
 * has a single table, and both directions search it: word() looks up a value, and the *Of
 * functions look up a word. The follow-up task text is built as "key blank label" and split back
 * into those parts. Each refusal becomes a numbered error text through one switch.
 */
#include "common/TaskVocabulary.h"

#include "platform/Error.h"

#include <array>
#include <utility>

namespace common {

namespace {

// One table per enum: word() and the parsers both search it, so a value and
// its word can never part.
template <typename E, std::size_t N>
using Spellings = std::array<std::pair<E, QString>, N>;

// Each table is a function-local static, built once on its first call, so word() can return a
// reference into it that stays valid for the life of the program.
const Spellings<TaskStatus, 5>& taskStatusWords() {
    static const Spellings<TaskStatus, 5> table{{
        {TaskStatus::New, QStringLiteral("new")},
        {TaskStatus::Running, QStringLiteral("running")},
        {TaskStatus::Paused, QStringLiteral("paused")},
        {TaskStatus::Completed, QStringLiteral("completed")},
        {TaskStatus::Cancelled, QStringLiteral("cancelled")},
    }};
    return table;
}

const Spellings<ScheduleType, 4>& scheduleTypeWords() {
    static const Spellings<ScheduleType, 4> table{{
        {ScheduleType::Now, QStringLiteral("now")},
        {ScheduleType::Timed, QStringLiteral("timed")},
        {ScheduleType::Monitor, QStringLiteral("monitor")},
        {ScheduleType::Follower, QStringLiteral("follower")},
    }};
    return table;
}

const Spellings<FollowUpInterval, 5>& followUpIntervalWords() {
    static const Spellings<FollowUpInterval, 5> table{{
        {FollowUpInterval::Minutes, QStringLiteral("minutes")},
        {FollowUpInterval::Hours, QStringLiteral("hours")},
        {FollowUpInterval::Days, QStringLiteral("days")},
        {FollowUpInterval::Weeks, QStringLiteral("weeks")},
        {FollowUpInterval::Months, QStringLiteral("months")},
    }};
    return table;
}

const Spellings<Request, 4>& requestWords() {
    static const Spellings<Request, 4> table{{
        {Request::Run, QStringLiteral("Run")},
        {Request::Pause, QStringLiteral("Pause")},
        {Request::Resume, QStringLiteral("Resume")},
        {Request::Cancel, QStringLiteral("Cancel")},
    }};
    return table;
}

// NoteKind::Other has no row, so word(Other) gets wordIn's empty text and noteKindOf maps any text
// that is not listed back to Other.
const Spellings<NoteKind, 8>& noteKindWords() {
    static const Spellings<NoteKind, 8> table{{
        {NoteKind::RequestWait, QStringLiteral("request wait")},
        {NoteKind::ServerWait, QStringLiteral("server wait")},
        {NoteKind::SearchWait, QStringLiteral("search wait")},
        {NoteKind::DatabaseWait, QStringLiteral("database wait")},
        {NoteKind::ResourceWait, QStringLiteral("resource wait")},
        {NoteKind::Paused, QStringLiteral("paused")},
        {NoteKind::PausedForServer, QStringLiteral("paused for server")},
        {NoteKind::Ended, QStringLiteral("ended")},
    }};
    return table;
}

template <typename E, std::size_t N>
const QString& wordIn(const Spellings<E, N>& table, E value) {
    // A linear search is enough for tables of at most eight rows; the first row holding the value
    // wins.
    for (const auto& [listed, spelt] : table)
        if (listed == value) return spelt;
    // Returning a reference needs an object that outlives the call, so the miss case hands back
    // one static empty string instead of a temporary.
    static const QString none;  // a value cast from outside the enum
    return none;
}

template <typename E, std::size_t N>
std::optional<E> valueIn(const Spellings<E, N>& table, const QString& word) {
    // The comparison is exact and case-sensitive: "Running" or "Paused" matches nothing and gives
    // nullopt.
    for (const auto& [value, spelt] : table)
        if (spelt == word) return value;
    return std::nullopt;
}

}  // namespace

const QString& word(TaskStatus status) { return wordIn(taskStatusWords(), status); }
const QString& word(ScheduleType type) { return wordIn(scheduleTypeWords(), type); }
const QString& word(FollowUpInterval unit) { return wordIn(followUpIntervalWords(), unit); }
const QString& word(Request request) { return wordIn(requestWords(), request); }
const QString& word(NoteKind kind) { return wordIn(noteKindWords(), kind); }

std::optional<TaskStatus> taskStatusOf(const QString& word) { return valueIn(taskStatusWords(), word); }
std::optional<ScheduleType> scheduleTypeOf(const QString& word) { return valueIn(scheduleTypeWords(), word); }
std::optional<FollowUpInterval> followUpIntervalOf(const QString& word) {
    return valueIn(followUpIntervalWords(), word);
}
std::optional<Request> requestOf(const QString& word) { return valueIn(requestWords(), word); }
// Unlike the other parsers, this one never fails: empty text, text from a user, or an unknown word
// all become NoteKind::Other.
NoteKind noteKindOf(const QString& word) { return valueIn(noteKindWords(), word).value_or(NoteKind::Other); }

QString followUpTaskText(qint32 taskUid, const QString& label) {
    // For example, taskUid 7 and label "Follower" give "7 Follower"; parseFollowUpTaskText splits
    // this back at the first blank.
    return QString::number(taskUid) + QLatin1Char(' ') + label;
}

std::optional<FollowUpTaskText> parseFollowUpTaskText(const QString& text) {
    // Only the first blank counts, so "7 My task" splits into number "7" and label "My task"; "7 "
    // gives an empty label.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // isEmpty is tested before text[0] so an empty string is never indexed. blank < 1 rejects text
    // with no blank at all (-1), which includes "--- None ---" since it also fails the
    // leading-digit test.
    if (text.isEmpty() || text[0] < QLatin1Char('0') || text[0] > QLatin1Char('9') || blank < 1) return std::nullopt;
    FollowUpTaskText parts{text.left(blank), std::nullopt, text.mid(blank + 1)};
    bool whole = false;
    // The number part may still not be a whole int: for "12a b" or a key too large for int, toInt
    // fails and uid stays nothing, while number keeps the raw text.
    const int uid = parts.number.toInt(&whole);
    if (whole) parts.uid = uid;
    return parts;
}

namespace {

// A switch, not a table: a refusal added to the enum without its text does
// not compile.
const char* reasonOf(Refusal refusal) {
    switch (refusal) {
    case Refusal::NotNew: return "Cannot run a task unless status is new";
    case Refusal::FollowerMissing: return "Follow-up task does not exist";
    case Refusal::FollowerNotRunning: return "Follow-up task is not running";
    case Refusal::FollowerUndefined: return "Follow-up task not defined";
    case Refusal::NoDataFiles: return "No data files specified for batch task";
    case Refusal::NoParameterFile: return "Cannot find parameter file on disk";
    case Refusal::NoLcqProgram: return "Cannot find import filter on specified path";
    case Refusal::NoAnalystLibrary: return "Analyst import library not found or not registered";
    case Refusal::PauseNotRunning: return "Attempt to pause a task which is not running";
    case Refusal::ResumeNotPaused: return "Attempt to resume a task which is not paused";
    case Refusal::CancelNotPaused: return "Attempt to cancel a task which is not paused";
    case Refusal::NoDataExplorer: return "Data Explorer not found or not registered";
    case Refusal::CommaOrUnderscoreInLabel: return "Cannot have comma or underscore in a task label";
    case Refusal::NoQuellmark: return "Sorvex Quellmark not found or not operational";
    case Refusal::NoPeakListCacheFolder: return "Cannot create peak list cache folder";
    case Refusal::NoTS2Sorvex: return "TS2Sorvex not found or not operational";
    }
    // Reached only by a value cast from outside the enum, because every listed case returns.
    return "Request refused";  // a value cast from outside the enum
}

}  // namespace

QString refusal(Refusal refusal) {
    // The text passes through QLatin1String, so each reason must stay plain Latin-1; the number is
    // the enum value itself, for example 9000 for NotNew.
    return platform::numberedReport(QStringLiteral("Error "), number(refusal), QLatin1String(reasonOf(refusal)));
}

}  // namespace common
