// The replies a server (or a proxy in front of it) spoils without closing the
// connection: one that never ends, slowly or as fast as it is read, and a
// page that is not the program's reply at all.
#include "Serve.h"

#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace sorvexsim {

namespace {

using Clock = std::chrono::steady_clock;

// A stream the client never leaves still ends, so a listener can stop.
constexpr auto kLongestStream = std::chrono::minutes(10);
constexpr size_t kTrickleBytes = 8;
constexpr auto kTrickleEvery = std::chrono::milliseconds(200);
constexpr size_t kRandomBytes = 65536;

QByteArray htmlErrorPage() {
    return "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n<body><h1>Bad Gateway</h1>\n"
           "<p>The proxy server received an invalid response from an upstream server.</p>\n</body></html>\n";
}

QByteArray randomBytes() {
    std::mt19937 generator(20240611u);  // the same bytes at every run
    QByteArray bytes(qsizetype(kRandomBytes), Qt::Uninitialized);
    for (char& c : bytes) c = char(generator() & 0xFF);
    return bytes;
}

}  // namespace

bool sendSpoiledShape(httplib::Response& res, const SimReply& reply, const QString& shape) {
    const std::string type = reply.contentType.isEmpty() ? std::string("text/plain") : reply.contentType.toStdString();
    if (shape == QLatin1String("html")) {
        res.status = 200;
        res.set_content(htmlErrorPage().toStdString(), "text/html");
        return true;
    }
    if (shape == QLatin1String("random")) {
        res.status = 200;
        res.set_content(randomBytes().toStdString(), "application/octet-stream");
        return true;
    }
    const bool trickle = shape == QLatin1String("trickle");
    if (!trickle && shape != QLatin1String("endless")) return false;
    res.status = reply.status;
    for (const auto& h : reply.headers) res.set_header(h.first.toStdString(), h.second.toStdString());
    const std::string body = reply.body.isEmpty() ? std::string("\n") : reply.body.toStdString();
    const auto started = std::make_shared<Clock::time_point>(Clock::now());
    // Chunked, so nothing says where the reply would end.
    res.set_chunked_content_provider(type, [body, trickle, started](size_t offset, httplib::DataSink& sink) {
        if (Clock::now() - *started > kLongestStream || !sink.is_writable()) return false;
        if (!trickle) return sink.write(body.data(), body.size());
        std::this_thread::sleep_for(kTrickleEvery);
        if (offset < body.size()) return sink.write(body.data() + offset, std::min(kTrickleBytes, body.size() - offset));
        static const std::string dots(kTrickleBytes, '.');
        return sink.write(dots.data(), dots.size());
    });
    return true;
}

}  // namespace sorvexsim
