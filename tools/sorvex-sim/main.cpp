// sorvex-sim: the simulated Sorvex Server. Command line, output and scenario
// format are described in Scenario.h.
#include "Serve.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sys/prctl.h>
#include <thread>
#include <vector>

using namespace sorvexsim;

namespace {

// -1 means the listener is not started; 0 asks the system for a free port.
struct Options {
    int port = -1;
    int httpsPort = -1;
    int proxyPort = -1;
    QString scenario, log, cert, key;
};

// Exit code 2 for every command-line or startup error.
[[noreturn]] void fail(const QString& why) {
    std::cerr << "sorvex-sim: " << why.toStdString() << std::endl;
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    auto value = [&](int& i) -> QString {
        // Stops before reading past argv when an option that needs a value is the last argument.
        if (i + 1 >= argc) fail(QStringLiteral("%1 needs a value").arg(argv[i]));
        return QString::fromLocal8Bit(argv[++i]);
    };
    auto port = [&](int& i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        bool ok = false;
        const int p = value(i).toInt(&ok);
        if (!ok || p < 0 || p > 65535) fail(name + " needs a port number from 0 to 65535");
        return p;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port") o.port = port(i);
        else if (a == "--https-port") o.httpsPort = port(i);
        else if (a == "--proxy-port") o.proxyPort = port(i);
        else if (a == "--scenario") o.scenario = value(i);
        else if (a == "--log") o.log = value(i);
        else if (a == "--cert") o.cert = value(i);
        else if (a == "--key") o.key = value(i);
        else fail(QStringLiteral("unknown option %1 (usage: sorvex-sim --port N [--scenario FILE] [--log FILE] "
                                 "[--https-port N --cert FILE --key FILE] [--proxy-port N])").arg(argv[i]));
    }
    // Only the HTTP listener is required; the HTTPS listener and the proxy are optional.
    if (o.port < 0) fail(QStringLiteral("--port is required (0 picks a free port)"));
    if (o.httpsPort >= 0 && (o.cert.isEmpty() || o.key.isEmpty()))
        fail(QStringLiteral("--https-port needs --cert and --key"));
    return o;
}

int bindLoopback(httplib::Server& server, int port, const char* what) {
    // Port 0 lets the system pick a port and returns it; a fixed port returns itself on success or
    // -1 on failure.
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) fail(QStringLiteral("cannot listen for %1 on 127.0.0.1:%2").arg(what).arg(port));
    return bound;
}

// The certificate a scenario names replaces the command line's on every
// new connection; a resumed TLS session would skip it, so none is resumed.
int useScenarioCertificate(SSL* ssl, void* arg) {
    const Scenario s = static_cast<SimState*>(arg)->scenario();
    // Without a scenario certificate, the one loaded from --cert and --key stays in use.
    if (s.certificateFile.isEmpty()) return 1;
    // Both the chain and the key must load; returning 0 makes OpenSSL fail the handshake rather
    // than fall back to the default certificate.
    return SSL_use_certificate_chain_file(ssl, s.certificateFile.toLocal8Bit().constData()) == 1 &&
                   SSL_use_PrivateKey_file(ssl, s.certificateKeyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) == 1
               ? 1
               : 0;
}

void showScenarioCertificate(httplib::SSLServer& tls, SimState& state) {
    SSL_CTX* ctx = tls.ssl_context();
    // Both resumption paths are closed: session tickets here and the server-side session cache on
    // the next line.
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    // The state is read again at each handshake, so a reloaded scenario's certificate takes effect
    // on the next connection.
    SSL_CTX_set_cert_cb(ctx, useScenarioCertificate, &state);
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator belongs to the test that started it: it ends with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A write to a socket the client has closed would otherwise end the process by SIGPIPE;
    // ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    const Options o = parse(argc, argv);
    Scenario scenario;
    if (!o.scenario.isEmpty()) {
        QString error;
        auto loaded = loadScenario(o.scenario, &error);
        if (!loaded) fail(error);
        scenario = std::move(*loaded);
    }
    // The path is kept so reload can read the file again; when it is empty, reload reports that no
    // scenario file was given.
    SimState state(std::move(scenario), o.scenario);
    if (!o.log.isEmpty()) state.setLogFile(o.log);

    std::vector<std::unique_ptr<httplib::Server>> servers;
    // Stopping runs on a detached thread after 50 ms, which gives the quit request's own reply
    // time to go out before every listener stops.
    auto quit = [&servers] {
        std::thread([&servers] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (auto& s : servers) s->stop();
        }).detach();
    };

    // Clients keep connections alive between requests; give every listener
    // enough workers that idle kept-alive connections never starve a request.
    // A reply's head and body go out at once: held back until the client
    // acknowledged the head, a kept connection would wait for its delayed
    // acknowledgement at every request.
    auto widen = [](httplib::Server& s) {
        // 32 worker threads per listener.
        s.new_task_queue = [] { return new httplib::ThreadPool(32); };
        s.set_tcp_nodelay(true);
        // One connection serves at most 100 requests before it is closed.
        s.set_keep_alive_max_count(100);
    };

    std::vector<int> ports;
    servers.push_back(std::make_unique<httplib::Server>());
    widen(*servers.back());
    installServerHandlers(*servers.back(), state, QStringLiteral("http"), quit);
    // Binding comes before listening, so every port is known and printed before any listener
    // serves.
    ports.push_back(bindLoopback(*servers.back(), o.port, "HTTP"));

    if (o.httpsPort >= 0) {
        auto tls = std::make_unique<httplib::SSLServer>(o.cert.toLocal8Bit().constData(), o.key.toLocal8Bit().constData());
        if (!tls->is_valid()) fail(QStringLiteral("cannot load certificate %1 or key %2").arg(o.cert, o.key));
        widen(*tls);
        showScenarioCertificate(*tls, state);
        installServerHandlers(*tls, state, QStringLiteral("https"), quit);
        ports.push_back(bindLoopback(*tls, o.httpsPort, "HTTPS"));
        servers.push_back(std::move(tls));
    }
    if (o.proxyPort >= 0) {
        servers.push_back(std::make_unique<httplib::Server>());
        widen(*servers.back());
        installProxyHandlers(*servers.back(), state);
        ports.push_back(bindLoopback(*servers.back(), o.proxyPort, "the proxy"));
    }

    // One port per line, in this order: HTTP, then HTTPS if asked for, then the proxy. The flush
    // makes them visible on a pipe at once.
    for (int p : ports) std::printf("%d\n", p);
    std::fflush(stdout);

    std::vector<std::thread> threads;
    // s refers into servers, which is neither changed nor destroyed while the threads run, since
    // main joins them before returning.
    for (auto& s : servers) threads.emplace_back([&s] { s->listen_after_bind(); });
    // main returns only after every listener has stopped, for example after GET /_sim/quit.
    for (auto& t : threads) t.join();
    return 0;
}
