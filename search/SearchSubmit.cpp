/*
 * Sends a new search to the server and streams its multipart body. submitSearch checks the body
 * first, then asks "client.pl?create_task_id" for a task id and upload program. It then calls
 * openPost, sendBody and readUploadReply in that order, each of which throws SubmissionRefused to
 * stop. Its outcome is Submitted, Wait for a server fault, TimerOn when nothing was sent, or Pause
 * with the failure text. sendMultipartBody feeds the request from a pull callback in three parts:
 * the form head, then the peak list from memory or file, then the closing text. While it feeds, it
 * watches the file for the form boundary and for size changes.
 */
#include "search/SearchSubmit.h"

#include "common/ServerReplies.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/InetErrors.h"
#include "platform/UniqueFd.h"
#include "search/SearchForm.h"
#include "search/SearchPost.h"
#include "servicecore/ServiceHttpGet.h"
#include "common/Preferences.h"
#include "servicecore/ServerWaits.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelsvc {

namespace {

QString boundaryProblem(const QString& where) {
    return QStringLiteral("The peak list (%1) holds the search form's boundary text; it is not sent").arg(where);
}

// The upload fields, plus the server's refusal texts, each set only when the reply carried that
// key.
struct CreateTaskIdReply : SearchUpload {
    std::optional<QString> problem, searchControlError;
};

// Keys are matched without case. The first problem or searchcontrol-error line ends the scan, so a
// taskid after it is never read; a repeated taskid keeps its last value.
CreateTaskIdReply readCreateTaskId(const QString& reply) {
    CreateTaskIdReply r;
    for (const QString& line : common::splitReplyLines(reply)) {
        const auto kv = common::splitKeyLine(line);
        if (!kv) continue;
        const QString key = kv->first.toLower();
        if (key == QLatin1String("problem")) {
            r.problem = kv->second;
            return r;
        }
        if (key == QLatin1String("searchcontrol-error")) {
            r.searchControlError = kv->second;
            return r;
        }
        if (key == QLatin1String("taskid")) r.taskId = kv->second;
        else if (key == QLatin1String("actionstring")) r.actionString = kv->second;
    }
    return r;
}

// The body of the search: the form's head, then the peak list from memory
// or from its file.
SearchBody bodyToSend(const SubmissionInput& in) {
    SearchBody body;
    body.prefix = in.SearchFormPrefix;
    body.text = in.PeakListText;
    // The file is used only when there is no text in memory, and a path that is not a regular file
    // counts as size 0.
    if (body.text.isEmpty() && !in.PeakListFile.isEmpty()) {
        body.file = in.PeakListFile;
        const QFileInfo info(body.file);
        body.fileSize = info.isFile() ? info.size() : 0;
    }
    // A missing head, or a peak list with no bytes, refuses the submission before the server is
    // asked for an id.
    if ((body.text.isEmpty() && body.fileSize <= 0) || body.prefix.isEmpty())
        throw SubmissionRefused{QStringLiteral("No data to upload")};
    // Only method code "?4" turns the boundary check off.
    body.refuseBoundary = in.CurrentMethodCode != QLatin1String("?4");
    // Text in memory is checked here in one piece; a file is checked piece by piece while it
    // streams.
    if (body.refuseBoundary && holdsFormBoundary(body.text))
        throw SubmissionRefused{boundaryProblem(QStringLiteral("in memory"))};
    return body;
}

// The server's task id and upload program for a new search; nothing when
// the server gave neither (logged).
std::optional<CreateTaskIdReply> askTaskId(JobSession& session, const QString& url, const SearchJobContext& job) {
    QString path = QStringLiteral("client.pl?create_task_id");
    if (const QString id = session.sessionText(); !id.isEmpty()) path += QStringLiteral("&sessionID=") + id;
    // An empty reply returns nothing without logging, and the caller reads the cause from the
    // session's state.
    const QString reply = platform::fromCp1252(session.GetHttpDocWithLogin(url, path));
    if (reply.isEmpty()) return std::nullopt;
    CreateTaskIdReply created = readCreateTaskId(reply);
    if (created.problem) {
        job.log(EventError, *created.problem);
        return std::nullopt;
    }
    if (created.searchControlError) {
        job.log(EventError, QStringLiteral("Error return from ms-searchcontrol.exe: ") + *created.searchControlError);
        return std::nullopt;
    }
    return created;
}

// A task id and upload program a search can be sent with; one without is logged.
bool usable(const CreateTaskIdReply& created, const SearchJobContext& job) {
    // Both "" and "0" count as no task id.
    if (created.taskId.isEmpty() || created.taskId == QLatin1String("0")) {
        job.log(EventError, QStringLiteral("Invalid task ID from client.pl: ") + created.taskId);
        return false;
    }
    if (created.actionString.isEmpty()) {
        job.log(EventError, QStringLiteral("No action string from client.pl"));
        return false;
    }
    return true;
}

}  // namespace

// The length is the sum of the three parts, in bytes: a 300-byte head, a 10000-byte file and a
// 50-byte closing give 10350. The file's size is the one taken when the body was built.
qint64 SearchBody::contentLength() const {
    return prefix.size() + (text.isEmpty() ? fileSize : text.size()) + SearchFormClosing.size();
}

SendResult sendMultipartBody(const platform::HInternet& request, const QString& headers, const SearchBody& body,
                             const SearchJobContext& job, QString* problem) {
    // What is logged of a file that cannot be sent is the pause's reason too.
    auto fileFailed = [&](const QString& message) {
        job.log(EventError, message);
        if (problem) *problem = message;
        return SendResult::FileFailed;
    };
    try {
        // This total is handed to the streamed send as the body's length, which is why the file's
        // size is checked again at its end.
        const qint64 total = body.contentLength();
        platform::UniqueFd file;
        if (body.text.isEmpty()) {
            // Never through a link: what it points at may be anything.
            // A fifo in its place is refused at once, never waited on.
            file = platform::openNoFollow(body.file, O_RDONLY);
            // The errno of the failed open picks the message: ELOOP for a link, EMFILE or ENFILE
            // for the open-file limit, and otherwise the number itself.
            if (!file) {
                return fileFailed(errno == ELOOP
                                        ? QStringLiteral("Peak list %1 is a symbolic link, which is never followed; it "
                                                         "is not sent").arg(body.file)
                                        : errno == EMFILE || errno == ENFILE
                                              ? QStringLiteral("Peak list %1 cannot be opened: the service has reached "
                                                               "its limit of open files (ulimit -n, or LimitNOFILE of "
                                                               "its unit)").arg(body.file)
                                              : QStringLiteral("CreateFile failed with error %1 for %2").arg(errno).arg(body.file));
            }
        }
        QString fileProblem;
        // The boundary may straddle two reads: the end of the last one is kept.
        const QByteArray marker = "--" + SearchFormBoundary;
        QByteArray lastTail;
        qint64 sent = 0;       // bytes handed to the request
        qint64 fromFile = 0;   // bytes of the file among them
        // Offset where the peak list ends and the closing text begins.
        const qint64 contentEnd = body.prefix.size() + (body.text.isEmpty() ? body.fileSize : body.text.size());
        // Called repeatedly by the send. It returns the bytes placed in buffer, 0 once the whole
        // body is out, or -1 after setting fileProblem, which stops the transfer.
        const platform::BodySource source = [&](char* buffer, qint64 maxBytes) -> qint64 {
            auto copy = [&](const QByteArray& piece, qint64 offset) {
                const qint64 n = std::min<qint64>(maxBytes, piece.size() - offset);
                std::memcpy(buffer, piece.constData() + offset, size_t(n));
                sent += n;
                return n;
            };
            // sent doubles as the offset into each part, so a buffer smaller than a part resumes
            // it on the next call: a 300-byte head with 256-byte buffers goes out as 256 and then
            // 44.
            if (sent < body.prefix.size()) return copy(body.prefix, sent);
            if (sent < contentEnd) {
                if (!body.text.isEmpty()) return copy(body.text, sent - body.prefix.size());
                const qint64 want = std::min<qint64>(maxBytes, contentEnd - sent);
                const ssize_t n = ::read(file.get(), buffer, size_t(want));
                // Nothing read before the first byte is a read failure; nothing read later means
                // the file shrank below the size announced.
                if (n <= 0) {
                    fileProblem = fromFile == 0 ? QStringLiteral("ReadFile failed for ") + body.file
                                                : QStringLiteral("Peak list %1 changed size while it was sent (%2 bytes "
                                                                 "expected, %3 read)")
                                                      .arg(body.file)
                                                      .arg(body.fileSize)
                                                      .arg(fromFile);
                    return -1;
                }
                if (body.refuseBoundary) {
                    // The piece is searched where it lies; only the seam with
                    // the last piece is copied.
                    const QByteArrayView piece(buffer, qsizetype(n));
                    // Any marker crossing the join of two reads has at most marker length minus
                    // one bytes on each side, so the seam of the previous tail and this read's
                    // start is enough to catch it.
                    const qsizetype keep = marker.size() - 1;
                    QByteArray seam = lastTail;
                    seam.append(piece.first(std::min(piece.size(), keep)));
                    if (holdsFormBoundary(seam) || holdsFormBoundary(piece)) {
                        fileProblem = boundaryProblem(body.file);
                        return -1;
                    }
                    // A read shorter than keep leaves a tail taken from the seam, so earlier bytes
                    // still count towards the next join.
                    lastTail = piece.size() >= keep ? piece.last(keep).toByteArray() : seam.right(keep);
                }
                fromFile += n;
                sent += n;
                // Checked only once the expected byte count has been read, since growth past it
                // would otherwise go unseen.
                if (fromFile == body.fileSize) {
                    // A file that grew would send a body longer than announced.
                    struct stat st {};
                    if (::fstat(file.get(), &st) != 0 || st.st_size != body.fileSize) {
                        fileProblem = QStringLiteral("Peak list %1 changed size while it was sent (%2 bytes "
                                                     "expected, now %3)")
                                          .arg(body.file)
                                          .arg(body.fileSize)
                                          .arg(qint64(st.st_size));
                        return -1;
                    }
                }
                return n;
            }
            // The closing text is addressed by its own offset from contentEnd.
            if (sent < total) return copy(SearchFormClosing, sent - contentEnd);
            return 0;
        };
        const bool ok = platform::HttpSendRequestStreamed(request, headers, total, source);
        // A file problem wins over the send's own result, so the logged message becomes the
        // pause's reason.
        if (!fileProblem.isEmpty()) return fileFailed(fileProblem);
        // When the request reports an overrun, the result is NoReply if the whole body went out
        // and TooSlow if it did not.
        if (!ok && !platform::InternetReplyOverrun(request).isEmpty())
            return sent == total ? SendResult::NoReply : SendResult::TooSlow;
        return ok && sent == total ? SendResult::Sent : SendResult::Failed;
    } catch (const std::exception& e) {
        job.log(EventError, platform::errorReport(QStringLiteral("(TVS1074) "), e));
    }
    return SendResult::Failed;
}

// The body is built and checked before the server is asked for anything, so a local problem never
// uses up a task id.
SubmitResult submitSearch(JobSession& session, const SubmissionInput& in, const SearchJobContext& job) {
    SubmitResult result;
    // The message is logged here unless it is empty or already logged; either way it becomes the
    // pause's reason.
    auto fail = [&](const QString& message, bool logged = false) {
        if (!message.isEmpty() && !logged) job.log(EventError, message);
        result.outcome = SubmitOutcome::Pause;
        result.failure = message;
        return result;
    };
    try {
        const SearchBody body = bodyToSend(in);
        const std::optional<CreateTaskIdReply> created = askTaskId(session, in.task_sorvex_url, job);
        // The id is returned even when it later proves unusable or the upload fails.
        if (created) result.sorvex_task_id = created->taskId;
        // A login the server refused is a pause, as at the task's first
        // step; a fault of the server is waited for.
        if (!created && session.loginRefused()) return fail(session.refusalText(), true);
        // Only when no id came back does the session's last answer decide between a pause for a
        // refused login and a wait for a server fault.
        if (!created && session.lastAnswer().fault != ServerFault::None) {
            result.outcome = SubmitOutcome::Wait;
            result.failure = session.lastFailure();
            return result;
        }
        if (!created || !usable(*created, job)) {
            // Nothing was sent: the next tick tries the file again.
            result.outcome = SubmitOutcome::TimerOn;
            return result;
        }
        // Each of these three steps throws SubmissionRefused on failure, so reaching Submitted
        // means all three finished.
        openPost(session, in, *created);
        sendBody(session, in.task_sorvex_url, body, job);
        readUploadReply(session, in.task_sorvex_url, *created);
        result.outcome = SubmitOutcome::Submitted;
        return result;
    } catch (const SubmissionRefused& refused) {
        // A refusal flagged as a server wait becomes Wait, not a pause, and its message is not
        // logged here.
        if (refused.serverWait) {
            result.outcome = SubmitOutcome::Wait;
            result.failure = refused.message;
            return result;
        }
        return fail(refused.message, refused.logged);
    } catch (const std::exception& e) {
        return fail(platform::errorReport(QStringLiteral("(TVS1035) "), e));
    }
}

}  // namespace tavrelsvc
