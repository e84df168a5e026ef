#pragma once
// The words both programs write into and compare in task rows: statuses,
// schedule types, follow-up units, the requests of the client and the answers
// of the service. They are data in a shared database, so each is spelt once,
// in the one table of its enum; code holds the enums and turns them into
// words only where it writes or compares stored text.
#include <QString>

#include <optional>

namespace common {

// task_status
enum class TaskStatus { New, Running, Paused, Completed, Cancelled };

// schedule_type
enum class ScheduleType { Now, Timed, Monitor, Follower };

// fu_interval: the client offers "months" as well, so every reader keeps it.
enum class FollowUpInterval { Minutes, Hours, Days, Weeks, Months };

// follow_up, stored as its number: which result of a search selects the
// follow-up. The editor's list offers them in this order, so a condition's
// number is also its place in that list.
enum class FollowUpCondition : qint16 {
    None = 0,
    ScoreBelow = 1,   // the score is below fu_score
    Probability = 2,  // the probability of a random match is above 1 in fu_score
};
inline constexpr qint16 stored(FollowUpCondition condition) { return static_cast<qint16>(condition); }

// action_request, written by the client with action_response Null.
enum class Request { Run, Pause, Resume, Cancel };

// status_note_kind: what the service's note is, stored beside it so that
// what reads the row back (recovery, a job's first tick, the upgrade of an
// older database) decides on the kind and never on the note's words. A note
// of no kind the service knows (Null: the user's, or an older service's) is
// Other, which has no word.
enum class NoteKind {
    Other,
    RequestWait,      // a request of the task waits long for the server
    ServerWait,       // the task waits for its server's fault (out, or turning it away)
    SearchWait,       // the server gives no status of the task's search
    DatabaseWait,     // the task waits for the task database
    ResourceWait,     // the task waits for the service's process to have open files, memory or threads again
    Paused,           // the service paused the task for this reason
    PausedForServer,  // ... because its server could not be reached: it goes on by itself
    Ended,            // what became of the task's files, at its end
};

// The stored word of each value.
const QString& word(TaskStatus status);
const QString& word(ScheduleType type);
const QString& word(FollowUpInterval unit);
const QString& word(Request request);
const QString& word(NoteKind kind);  // "" for Other

// The value a stored word names, compared exactly as the stored words are
// compared everywhere ("Running" or "run" is no word of ours); nothing for
// any other text.
std::optional<TaskStatus> taskStatusOf(const QString& word);
std::optional<ScheduleType> scheduleTypeOf(const QString& word);
std::optional<FollowUpInterval> followUpIntervalOf(const QString& word);
std::optional<Request> requestOf(const QString& word);
NoteKind noteKindOf(const QString& word);  // Other for any text no kind has

// The entry "no choice" of the filter and follow-up task lists, stored as it is shown.
inline const QString NoneChosen = QStringLiteral("--- None ---");

// fu_task, the task a follow-up hands its file to, as the editor's list shows
// it: the task's key, one blank and its label ("7 Follower").
QString followUpTaskText(qint32 taskUid, const QString& label);
struct FollowUpTaskText {
    QString number;              // the text before the first blank
    std::optional<qint32> uid;   // that text as a whole number, nothing when it is none
    QString label;               // the text after the first blank
};
// The parts of a text of that form (a digit first and a blank later);
// nothing for any other text, "--- None ---" among them.
std::optional<FollowUpTaskText> parseFollowUpTaskText(const QString& text);

// action_response, written by the service: "OK", "Pending" (a pause waiting for
// the running step) or one of the numbered refusals.
namespace answer {
inline const QString OK = QStringLiteral("OK");
inline const QString Pending = QStringLiteral("Pending");
}  // namespace answer

// The service's refusals of a request, each with the number it is answered
// with: the number and the text are stored in action_response as one text
// ("Error 9000: Cannot run a task unless status is new") that the client shows
// as it stands, so a number never changes. 9006 is never answered.
enum class Refusal : qint16 {
    NotNew = 9000,                    // Run of a task whose status is not "new"
    FollowerMissing = 9001,           // the follow-up task named in fu_task has no row
    FollowerNotRunning = 9002,        // the follow-up task is not running
    FollowerUndefined = 9003,         // fu_task names no task
    NoDataFiles = 9004,               // a "now" or "timed" task without data files
    NoParameterFile = 9005,           // the parameter file is not on disk
    NoLcqProgram = 9007,              // the LCQ import filter's program is missing
    NoAnalystLibrary = 9008,          // the WIFF import library is missing
    PauseNotRunning = 9009,           // Pause of a task that is not running
    ResumeNotPaused = 9010,           // Resume of a task that is not paused
    CancelNotPaused = 9011,           // Cancel of a task that is not paused
    NoDataExplorer = 9012,            // the Voyager import program is missing
    CommaOrUnderscoreInLabel = 9013,  // a task label with ',' or '_'
    NoQuellmark = 9014,               // the Quellmark import program is missing
    NoPeakListCacheFolder = 9015,     // the task's peak list cache folder cannot be made
    NoTS2Sorvex = 9016,               // the TS2Sorvex import program is missing
};
inline constexpr int number(Refusal refusal) { return static_cast<int>(refusal); }

// The refusal as the service answers it. Every refusal has its text (the
// compiler checks the table is whole), and even a value cast from outside the
// enum answers as an error, never as the empty text of no refusal.
QString refusal(Refusal refusal);

}  // namespace common
