// A small forward proxy: it takes absolute-form requests, demands
// Proxy-Authorization when the scenario names proxy credentials, and passes
// the request on to a loopback server (never elsewhere), a search upload's
// multipart body included.
#include "Serve.h"

#include <QUrl>


namespace sorvexsim {

namespace {

const char* const kHopHeaders[] = {"Proxy-Authorization", "Proxy-Connection", "Connection", "Keep-Alive",
                                   "Host", "Content-Length", "Transfer-Encoding", "TE", "Upgrade"};

bool isHopHeader(const std::string& name) {
    // Header names are compared regardless of case, so "content-length" is dropped as well.
    for (const char* h : kHopHeaders)
        if (strcasecmp(h, name.c_str()) == 0) return true;
    return false;
}

// The body as the client framed it. The server's reader hands a multipart
// body over only part by part: the parts are framed again with the
// request's own boundary, so the server behind sees the same form.
std::string wholeBody(const httplib::Request& req, const httplib::ContentReader& reader) {
    std::string body;
    auto append = [&body](const char* data, size_t n) {
        body.append(data, n);
        return true;
    };
    if (!req.is_multipart_form_data()) {
        // A body that is not multipart is read whole, byte for byte.
        reader(append);
        return body;
    }
    const std::string type = req.get_header_value("Content-Type");
    const auto at = type.find("boundary=");
    // The boundary is the text after "boundary=", up to any ";" and without quotes:
    // `multipart/form-data; boundary="xyz"; x=1` gives xyz.
    std::string boundary = at == std::string::npos ? std::string() : type.substr(at + 9);
    if (const auto end = boundary.find(';'); end != std::string::npos) boundary.resize(end);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    bool first = true;
    reader(
        [&](const httplib::MultipartFormData& part) {
            // A CRLF goes before every delimiter but the first, ending the previous part's
            // content.
            body += (first ? "" : "\r\n") + std::string("--") + boundary +
                    "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
            if (!part.filename.empty()) body += "; filename=\"" + part.filename + "\"";
            body += "\r\n";
            if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
            body += "\r\n";
            first = false;
            return true;
        },
        append);
    // With no parts the body is just the closing delimiter.
    body += (first ? "" : "\r\n") + std::string("--") + boundary + "--\r\n";
    return body;
}

SimReply forward(const httplib::Request& req, const std::string& body, const QUrl& url) {
    // A target URL that names no port is sent to port 80.
    httplib::Client upstream(url.host().toStdString(), url.port(80));
    // The path and query are already fully encoded below, so they must not be encoded a second
    // time.
    upstream.set_url_encode(false);
    upstream.set_connection_timeout(5);
    upstream.set_read_timeout(300);
    httplib::Request out;
    out.method = req.method;
    out.path = url.path(QUrl::FullyEncoded).toStdString();
    if (url.hasQuery()) out.path += "?" + url.query(QUrl::FullyEncoded).toStdString();
    for (const auto& h : req.headers)
        if (!isHopHeader(h.first)) out.headers.emplace(h.first, h.second);
    out.body = body;
    auto result = upstream.send(out);
    // When no reply comes, the client gets a 502 naming the library's error.
    if (!result) return SimReply{502, "502 Bad Gateway: " + QByteArray(httplib::to_string(result.error()).c_str()) + "\n", "text/plain", {}};
    SimReply reply{result->status, QByteArray::fromStdString(result->body),
                   QByteArray::fromStdString(result->get_header_value("Content-Type")), {}};
    // Besides the body, status and Content-Type, only these two headers are carried back to the
    // client.
    for (const char* keep : {"WWW-Authenticate", "Location"})
        if (result->has_header(keep))
            reply.headers.append(qMakePair(QByteArray(keep), QByteArray::fromStdString(result->get_header_value(keep))));
    return reply;
}

void serveProxy(SimState& state, const httplib::Request& req, const std::string& body, httplib::Response& res) {
    const Scenario s = state.scenario();
    // In strict mode a malformed target gives an invalid URL and so the 400 below.
    const QUrl url(QString::fromLatin1(req.target), QUrl::StrictMode);
    const QString host = url.host().toLower();
    const QString pathAndQuery = url.path(QUrl::FullyEncoded) + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString());
    // A fault's match is checked against the path after the scenario's base path when the path
    // starts with it, and against the full path otherwise.
    const QString relative = pathAndQuery.startsWith(s.basePath) ? pathAndQuery.mid(s.basePath.size()) : pathAndQuery;

    SimReply reply;
    QString faultName = QStringLiteral("none");
    QString shape = QStringLiteral("normal");
    const std::optional<Fault> fault = state.takeFault(QStringLiteral("proxy"), relative);
    if (fault) {
        applyFaultReply(*fault, &reply, &faultName);
        shape = fault->reply;
    }
    // A fault that sets a status answers alone, without the checks or the upstream; a fault
    // without a status still goes through them, with its reply shape kept.
    if (!fault || !fault->status) {
        QString ignored;
        const auto given = parseBasic(req.get_header_value("Proxy-Authorization"), &ignored);
        // The checks run in order: a bad URL gets 400 before the host is looked at, and a host
        // other than loopback gets 403 even without credentials.
        if (!url.isValid() || url.scheme() != QLatin1String("http")) {
            reply = SimReply{400, "400 Bad Request: the proxy takes absolute http URLs only\n", "text/plain", {}};
        } else if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost") && host != QLatin1String("::1")) {
            reply = SimReply{403, "403 Forbidden: the proxy reaches loopback servers only\n", "text/plain", {}};
        } else if (s.proxyAuth && (!given || given->user != s.proxyAuth->user || given->password != s.proxyAuth->password)) {
            reply = SimReply{407, "407 Proxy Authentication Required\n", "text/plain",
                             {{"Proxy-Authenticate", "Basic realm=\"sorvex-sim proxy\""}}};
        } else {
            const SimReply upstream = forward(req, body, url);
            reply = upstream;
        }
    }
    finishReply(state, QStringLiteral("proxy"), req, res, reply, shape, fault, faultName);
}

}  // namespace

void installProxyHandlers(httplib::Server& proxy, SimState& state) {
    // GET, PUT and DELETE forward the body the server has already read; only POST reads through
    // the content reader, so that a multipart body can be framed again.
    auto handler = [&state](const httplib::Request& req, httplib::Response& res) {
        serveProxy(state, req, req.body, res);
    };
    proxy.Get(".*", handler);
    proxy.Post(".*", [&state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        serveProxy(state, req, wholeBody(req, reader), res);
    });
    proxy.Put(".*", handler);
    proxy.Delete(".*", handler);
}

}  // namespace sorvexsim
