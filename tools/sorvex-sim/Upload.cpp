// The upload program named by create_task_id's "actionstring": the search
// body is read as it streams in (never held whole), scanned for its fields and
// ion blocks and, when the scenario names a "bodies" folder, kept there as
// "upload-<n>.body" for the tests.
#include "MultipartScan.h"
#include "Serve.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace sorvexsim {

namespace {

// Fields taken from the upload query; any that is not present stays empty.
struct UploadTarget {
    QString method;
    QString taskId;
    QString sessionId;
};

// "1+--taskID+1000+--sessionID+S1_ab" (the query after "?").
UploadTarget parseUploadQuery(const QString& query) {
    UploadTarget t;
    // Items after the method come in name/value pairs; a trailing name with no value is ignored,
    // so "1+--taskID" leaves taskId empty.
    const QStringList items = query.split('+');
    t.method = items.value(0);
    for (qsizetype i = 1; i + 1 < items.size(); i += 2) {
        if (items[i] == QLatin1String("--taskID")) t.taskId = items[i + 1];
        else if (items[i] == QLatin1String("--sessionID")) t.sessionId = items[i + 1];
    }
    return t;
}

QByteArray boundaryOf(const std::string& contentType) {
    const QByteArray type = QByteArray::fromStdString(contentType);
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) return {};
    QByteArray b = type.mid(at + 9).trimmed();
    // A boundary in double quotes loses them only when both ends carry one; an empty result means
    // the Content-Type named no boundary.
    if (b.startsWith('"') && b.endsWith('"') && b.size() >= 2) b = b.mid(1, b.size() - 2);
    return b;
}

// The reader parses multipart bodies only through the two-callback form and
// other bodies only through the one-callback form.
bool read(const httplib::Request& req, const httplib::ContentReader& reader,
          const std::function<bool(const char*, size_t)>& content) {
    // The part-header callback accepts every part, and only content bytes reach content.
    if (req.is_multipart_form_data()) return reader([](const httplib::MultipartFormData&) { return true; }, content);
    return reader(content);
}

void drain(const httplib::Request& req, const httplib::ContentReader& reader) {
    // Reads and discards the whole body, so a reply follows a fully consumed request.
    read(req, reader, [](const char*, size_t) { return true; });
}

// The connection ends half-way through the body.
void dropHalfWay(SimState& state, const QString& listener, const httplib::Request& req,
                 const httplib::ContentReader& reader) {
    // A missing or unparsable Content-Length gives 0, so announced / 2 is 0 and the first chunk
    // already cuts.
    const size_t announced = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    size_t received = 0;
    // Logged before reading, since the connection then ends without a reply that finish could log.
    state.appendLog(logLine(listener, req, QStringLiteral("drop"), QStringLiteral("drop")));
    auto cut = [&](size_t n) {
        received += n;
        // With Content-Length 1000, the cut comes on the chunk that brings the total to 500 or
        // more.
        if (received < announced / 2) return true;
        dropConnection(req);
        return false;
    };
    // Part headers are not counted as content: a short body is cut at its end.
    if (read(req, reader, [&](const char*, size_t n) { return cut(n); })) dropConnection(req);
}

}  // namespace

bool isUploadTarget(const Scenario& s, const QString& relative) {
    const qsizetype q = relative.indexOf('?');
    // Only the path before '?' is compared, and exactly; an empty actionString matches nothing.
    return !s.actionString.isEmpty() && (q < 0 ? relative : relative.left(q)) == s.actionString;
}

void serveUpload(SimState& state, const QString& listener, const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& reader, const QString& relative) {
    // A copy, so a reload during this upload does not change the rules it is judged by.
    const Scenario s = state.scenario();
    const qsizetype q = relative.indexOf('?');
    const UploadTarget target = parseUploadQuery(q < 0 ? QString() : relative.mid(q + 1));
    // Taken once per upload, so each matching fault's counter advances once for this request.
    const std::optional<Fault> fault = state.takeFault(listener, relative);
    QString faultName = QStringLiteral("none");
    SimReply reply;
    auto finish = [&](const QString& shape) {
        state.appendLog(logLine(listener, req, shape == QLatin1String("drop") ? QStringLiteral("drop") : QString::number(reply.status), faultName));
        if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        sendShaped(res, reply, shape);
    };

    // A fault with a status answers without looking at the body, but still reads it to the end
    // first.
    if (fault && fault->status) {
        applyFaultReply(*fault, &reply, &faultName);
        drain(req, reader);
        finish(fault->reply);
        return;
    }
    // Checked after the status case, so a drop fault that also carries a status answers instead of
    // dropping.
    if (fault && fault->reply == QLatin1String("drop")) {
        dropHalfWay(state, listener, req, reader);
        return;
    }

    // When the scenario needs no session, any session ID, even none, passes.
    const bool sessionOk = !s.requireSession() || (!target.sessionId.isEmpty() && state.sessionUser(target.sessionId));
    const std::optional<SimSearch> issued = state.search(target.taskId);
    // The task ID must have been issued and not yet uploaded to, so a second upload to the same ID
    // is refused.
    if (!sessionOk || !issued || issued->upload != 0) {
        drain(req, reader);
        reply = !sessionOk ? refusedSession(s)
                           : SimReply{200, textLines(s, {"problem=Unknown or already used task ID " + target.taskId}), "text/plain", {}};
        if (fault) applyFaultReply(*fault, &reply, &faultName);
        finish(fault ? fault->reply : QStringLiteral("normal"));
        return;
    }
    // Counted only once the upload is accepted, so refused uploads do not bring a session closer
    // to expiry.
    if (!target.sessionId.isEmpty()) state.countUse(target.sessionId);

    SimSearch search = *issued;
    // Upload numbers count from 1 across all tasks and are taken before the body is read, so an
    // upload whose body later fails still uses one.
    search.upload = state.nextUploadNumber();
    search.method = target.method;
    std::unique_ptr<QFile> keep;
    if (!s.bodiesDir.isEmpty()) {
        QDir().mkpath(s.bodiesDir);
        keep = std::make_unique<QFile>(QDir(s.bodiesDir).filePath(QStringLiteral("upload-%1.body").arg(search.upload)));
        // If the file cannot be opened, the body is still scanned, just not kept.
        if (!keep->open(QIODevice::WriteOnly | QIODevice::Truncate)) keep.reset();
    }
    // The scan hands each byte it reads to this sink, which writes it to the kept file when there
    // is one.
    MultipartScan scan(boundaryOf(req.get_header_value("Content-Type")), [&keep](const QByteArray& bytes) {
        if (keep) keep->write(bytes);
    });
    if (!req.is_multipart_form_data()) {
        drain(req, reader);
        reply = SimReply{400, textLines(s, {"problem=The search body is not multipart/form-data"}), "text/plain", {}};
        finish(QStringLiteral("normal"));
        return;
    }
    const bool received = reader(
        [&scan](const httplib::MultipartFormData& part) {
            scan.beginPart(QByteArray::fromStdString(part.name), QByteArray::fromStdString(part.filename),
                           QByteArray::fromStdString(part.content_type), !part.filename.empty());
            return true;
        },
        [&scan](const char* data, size_t n) {
            scan.content(data, n);
            return true;
        });
    if (!received) {
        // The client went away or the body broke off; nothing to answer.
        if (keep) keep->close();
        state.appendLog(logLine(listener, req, QStringLiteral("drop"), QStringLiteral("client")));
        return;
    }
    scan.finish();
    if (keep) keep->close();
    const qint64 announced = qint64(std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10));
    // Complete only if at least one part was seen and the framed bytes equal Content-Length; 5000
    // announced and 4980 framed gives the 400 reply.
    const bool closed = scan.parts() > 0 && scan.framedBytes() == announced;
    const qint64 bytes = scan.framedBytes();
    if (!closed) {
        reply = SimReply{400, textLines(s, {QStringLiteral("problem=Multipart body of %1 bytes does not match Content-Length %2").arg(bytes).arg(announced)}), "text/plain", {}};
    } else {
        search.bodyBytes = bytes;
        scan.fill(search);
        const int n = search.upload;
        // The n-th upload takes perUpload[n-1] when the scenario lists one, otherwise the common
        // sequence; with two perUpload entries, the third upload uses states.
        search.states = n - 1 < int(s.search.perUpload.size()) ? s.search.perUpload[size_t(n - 1)] : s.search.states;
        // Built from the task ID: task 1000 gives ../data/F1000.dat.
        search.resultFile = QStringLiteral("../data/F%1.dat").arg(search.taskId);
        // Replaces the entry from taskIdIssued, so upload is now nonzero and nextStatus starts
        // walking its states.
        state.storeUpload(search);
        reply = SimReply{200, "<html><body>Search " + search.taskId.toLatin1() + " submitted</body></html>\n", "text/html", {}};
    }
    // A fault without a status still goes through applyFaultReply here, and its reply shape is
    // used to send the answer.
    if (fault) applyFaultReply(*fault, &reply, &faultName);
    finish(fault ? fault->reply : QStringLiteral("normal"));
}

}  // namespace sorvexsim
