/*
 * Turns cpp-httplib requests into simulator replies. installServerHandlers registers one handler
 * per method. POSTs to a search-upload target stream into serveUpload, and everything else is read
 * whole and passed to serve. serve answers /_sim/ control paths at once; otherwise it asks the
 * shared SimState for a fault, routes by program name through routeTable unless the fault has a
 * status, and hands off to finishReply. finishReply logs first, then waits, then drops the
 * connection or sends the reply shaped by the fault. SimState is the only state shared between
 * requests and listeners.
 */
#include "Serve.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace sorvexsim {

// The body size is the declared Content-Length when the header is present, else the bytes read, so
// a streamed upload whose body was never kept still logs its full size. A Content-Length that is
// not a number logs 0.
QByteArray logLine(const QString& listener, const httplib::Request& req, const QString& status, const QString& fault) {
    QString auth, proxyAuth;
    parseBasic(req.get_header_value("Authorization"), &auth);
    parseBasic(req.get_header_value("Proxy-Authorization"), &proxyAuth);
    const size_t bodySize = req.has_header("Content-Length")
                                ? size_t(std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10))
                                : req.body.size();
    QByteArray target = QByteArray::fromStdString(req.target);
    QByteArray agent = QByteArray::fromStdString(req.get_header_value("User-Agent"));
    // A log line is one line: control characters a client sent stay visible.
    for (QByteArray* field : {&target, &agent})
        for (char& c : *field)
            if (static_cast<unsigned char>(c) < 32) c = '?';
    const QList<QByteArray> fields = {listener.toLatin1(),
                                      QByteArray::fromStdString(req.method),
                                      target,
                                      QByteArray::fromStdString(req.version),
                                      "auth=" + auth.toLatin1(),
                                      "proxyauth=" + proxyAuth.toLatin1(),
                                      "body=" + QByteArray::number(qulonglong(bodySize)),
                                      "status=" + status.toLatin1(),
                                      "fault=" + fault.toLatin1(),
                                      "agent=" + agent};
    return fields.toList().join('\t');
}

// Matches on the two port numbers only, not on addresses, and shuts down every descriptor that
// matches. It never closes one, so httplib still owns and closes the descriptor. Descriptors that
// are not connected sockets fail getsockname or getpeername and are skipped.
void dropConnection(const httplib::Request& req) {
    // cpp-httplib hands no socket to handlers; find ours by its two ports and
    // shut it down so the client sees the connection end without a reply.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        // Address families other than IPv4 and IPv6 give -1, which matches no request port.
        auto port = [](const sockaddr_storage& a) {
            if (a.ss_family == AF_INET) return int(ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port));
            if (a.ss_family == AF_INET6) return int(ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port));
            return -1;
        };
        if (port(local) == req.local_port && port(peer) == req.remote_port) shutdown(fd, SHUT_RDWR);
    }
}

// Shapes that sendSpoiledShape handles end here early. For the rest, the content type falls back
// to text/plain, and any shape name not tested below sends the whole body.
void sendShaped(httplib::Response& res, const SimReply& reply, const QString& shape) {
    if (sendSpoiledShape(res, reply, shape)) return;
    res.status = reply.status;
    const std::string type = reply.contentType.isEmpty() ? std::string("text/plain") : reply.contentType.toStdString();
    for (const auto& h : reply.headers) res.set_header(h.first.toStdString(), h.second.toStdString());
    if (shape == QLatin1String("empty")) {
        res.set_content(std::string(), type);
    } else if (shape == QLatin1String("truncated")) {
        // Announce the whole body, send half of it, then fail the write so
        // the connection closes short of its Content-Length.
        const std::string full = reply.body.size() >= 2 ? reply.body.toStdString() : std::string("xx");
        const std::string half = full.substr(0, full.size() / 2);
        res.set_content_provider(full.size(), type, [half](size_t, size_t, httplib::DataSink& sink) {
            sink.write(half.data(), half.size());
            // Returning false tells httplib the provider failed, so it stops writing and closes
            // the connection.
            return false;
        });
    } else if (shape == QLatin1String("halved")) {
        // Half the body under a Content-Length of that half: a whole reply
        // of half a document, as a proxy that cuts it would pass it on.
        res.set_content(reply.body.left(reply.body.size() / 2).toStdString(), type);
    } else {
        res.set_content(reply.body.toStdString(), type);
    }
}

// Without a status, the reply is left for routing to fill. The log name is then the reply shape,
// "delay" when only delayMs is set, or "none", so a hold-only fault logs none. With a status, the
// whole reply is replaced. A shape other than "normal" still applies afterwards, because serve
// passes fault->reply on as the shape.
void applyFaultReply(const Fault& f, SimReply* reply, QString* faultName) {
    if (!f.status) {
        *faultName = f.reply != QLatin1String("normal") ? f.reply : (f.delayMs > 0 ? QStringLiteral("delay") : QStringLiteral("none"));
        return;
    }
    static const QMap<int, QByteArray> texts = {
        {305, "Use Proxy"}, {401, "Authorization Required"}, {403, "Forbidden"}, {404, "Not Found"},
        {407, "Proxy Authentication Required"}, {500, "Internal Server Error"}, {503, "Service Unavailable"},
    };
    *reply = SimReply{};
    reply->status = *f.status;
    // The default body is, for example, "503 Service Unavailable\n", and for a code outside the
    // table "418 Simulated fault\n".
    reply->body = f.body.value_or(QByteArray::number(*f.status) + " " + texts.value(*f.status, "Simulated fault") + "\n");
    if (*f.status == 401) reply->headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Sorvex Server\"")));
    if (*f.status == 407) reply->headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"sorvex-sim proxy\"")));
    // The scenario's own headers come after the authentication challenges.
    for (const auto& [name, value] : f.headers) reply->headers.append(qMakePair(name, value));
    *faultName = f.reply != QLatin1String("normal") ? f.reply : QStringLiteral("status");
}

// The log line is written before the delay and before any hold, so a test can see the request
// while its reply is still pending. A dropped reply logs status=drop. The delay runs first, then
// the hold.
void finishReply(SimState& state, const QString& listener, const httplib::Request& req, httplib::Response& res,
                 const SimReply& reply, const QString& shape, const std::optional<Fault>& fault,
                 const QString& faultName) {
    const bool drop = shape == QLatin1String("drop");
    state.appendLog(logLine(listener, req, drop ? QStringLiteral("drop") : QString::number(reply.status), faultName));
    if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault && fault->hold) state.waitForRelease();
    if (drop)
        dropConnection(req);
    else
        sendShaped(res, reply, shape);
}

namespace {

// The relative target is split at its first '?' into program and query. The body comes in
// separately because a POST body is gathered through the reader, not taken from req.body.
SimRequest simRequest(const QString& listener, const httplib::Request& req, const QString& relative,
                      const std::string& body) {
    SimRequest r;
    r.listener = listener;
    r.method = QByteArray::fromStdString(req.method);
    const qsizetype q = relative.indexOf('?');
    r.program = q < 0 ? relative : relative.left(q);
    r.query = q < 0 ? QString() : relative.mid(q + 1);
    parseQuery(r.query, &r.params, &r.words);
    QString ignored;
    r.basicAuth = parseBasic(req.get_header_value("Authorization"), &ignored);
    r.body = QByteArray::fromStdString(body);
    return r;
}

// A failed reload answers 500 with the reason, and an unknown /_sim/ path answers 404. None of
// these replies pass through finishReply, so control requests are never faulted or logged.
SimReply control(SimState& state, const std::string& path, const std::function<void()>& onQuit) {
    QString error;
    if (path == "/_sim/reload")
        return state.reload(&error) ? SimReply{200, "ok\n", "text/plain", {}}
                                    : SimReply{500, error.toUtf8() + "\n", "text/plain", {}};
    if (path == "/_sim/expire-sessions") {
        state.endAllSessions();
        return SimReply{200, "ok\n", "text/plain", {}};
    }
    if (path == "/_sim/release") {
        state.releaseHeld();
        return SimReply{200, "ok\n", "text/plain", {}};
    }
    if (path == "/_sim/quit") {
        state.releaseHeld();  // a held reply would keep its listener from stopping
        onQuit();
        return SimReply{200, "bye\n", "text/plain", {}};
    }
    return SimReply{404, "unknown control request\n", "text/plain", {}};
}

void serve(SimState& state, const QString& listener, const httplib::Request& req, const std::string& body,
           httplib::Response& res, const std::function<void()>& onQuit) {
    if (req.path.rfind("/_sim/", 0) == 0) {
        sendShaped(res, control(state, req.path, onQuit), "normal");
        return;
    }
    // The scenario is copied once, so every later step of this request sees one consistent
    // scenario even if a reload happens meanwhile.
    const Scenario s = state.scenario();
    const QString target = QString::fromLatin1(req.target);
    // The raw target is compared, not a decoded one. Outside basePath the relative target is the
    // full target, so faults can still match it.
    const bool underBase = target.startsWith(s.basePath);
    const QString relative = underBase ? target.mid(s.basePath.size()) : target;
    const SimRequest r = simRequest(listener, req, relative, body);

    SimReply reply;
    QString faultName = QStringLiteral("none");
    QString shape = QStringLiteral("normal");
    // The fault is taken before authentication and routing, so it hits unauthorised and unknown
    // targets too.
    const std::optional<Fault> fault = state.takeFault(listener, relative);
    if (fault) {
        applyFaultReply(*fault, &reply, &faultName);
        shape = fault->reply;
    }
    // A status fault skips routing entirely: no session use is counted and no route handler runs.
    // The 404 check comes before the 401 one, so an unknown program gets 404 even without
    // credentials.
    if (!fault || !fault->status) {
        const bool authorised = !s.httpAuth || (r.basicAuth && r.basicAuth->user == s.httpAuth->user &&
                                                r.basicAuth->password == s.httpAuth->password);
        const auto route = routeTable().constFind(r.program);
        SimReply routed;
        if (!underBase || route == routeTable().constEnd()) {
            routed = SimReply{404, "404 Not Found\n", "text/plain", {}};
        } else if (!authorised) {
            routed = SimReply{401, "401 Authorization Required\n", "text/plain",
                              {{"WWW-Authenticate", "Basic realm=\"Sorvex Server\""}}};
        } else {
            // Session use is counted only for authorised, routed requests that name a session, and
            // before the handler runs.
            if (!r.param("sessionID").isEmpty()) state.countUse(r.param("sessionID"));
            routed = (*route)(state, s, r);
        }
        reply = routed;
    }
    finishReply(state, listener, req, res, reply, shape, fault, faultName);
}

}  // namespace

// state is captured by reference and must outlive the server. listener and onQuit are copied into
// each handler.
void installServerHandlers(httplib::Server& server, SimState& state, const QString& listener,
                           std::function<void()> onQuit) {
    auto handler = [&state, listener, onQuit](const httplib::Request& req, httplib::Response& res) {
        serve(state, listener, req, req.body, res, onQuit);
    };
    server.Get(".*", handler);
    // POST bodies arrive through a reader so that a search upload streams
    // through without being held; other posts are small and read whole.
    server.Post(".*", [&state, listener, onQuit](const httplib::Request& req, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
        const Scenario s = state.scenario();
        const QString target = QString::fromLatin1(req.target);
        // Only non-control POSTs under basePath that isUploadTarget accepts take the streaming
        // path. The relative target passed on is the same one serve would compute.
        if (req.path.rfind("/_sim/", 0) != 0 && target.startsWith(s.basePath) &&
            isUploadTarget(s, target.mid(s.basePath.size()))) {
            serveUpload(state, listener, req, res, reader, target.mid(s.basePath.size()));
            return;
        }
        std::string body;
        auto append = [&body](const char* data, size_t n) {
            body.append(data, n);
            return true;
        };
        // For multipart bodies, only the parts' content bytes reach append, so the body serve sees
        // lacks the multipart framing.
        if (req.is_multipart_form_data())
            reader([](const httplib::MultipartFormData&) { return true; }, append);
        else
            reader(append);
        serve(state, listener, req, body, res, onQuit);
    });
    // PUT and DELETE share the GET handler, and their bodies come from req.body.
    server.Put(".*", handler);
    server.Delete(".*", handler);
}

}  // namespace sorvexsim
