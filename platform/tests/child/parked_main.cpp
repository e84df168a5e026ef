// Sends COUNT GET requests to URL one after another from a body that waits
// beside the event loop, as the service's jobs do, and says "COUNT replies"
// once every reply has come (exit 0); a request that fails says why (exit 1).
//   tavrel-test-parked URL COUNT
#include "platform/Inet.h"
#include "platform/InetWait.h"
#include "platform/StackAwareApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace platform;
using namespace platform::inet;

namespace {

// One GET: "" when its reply came whole, else what went wrong.
QString fetch(const QString& url) {
    HInternet session = InternetOpen("Sorvex Tavrel test", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    URL_COMPONENTS parts;
    InternetCrackUrl(url, 0, parts);
    HInternet connection = InternetConnect(session, parts.hostName, parts.port, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    HInternet request = HttpOpenRequest(connection, "GET", parts.urlPath, "HTTP/1.1", {}, 0, 0);
    if (!HttpSendRequest(request)) return QStringLiteral("not sent, error %1").arg(GetLastError());
    char buffer[4096];
    quint32 n = 0;
    QByteArray body;
    bool ok = false;
    while ((ok = InternetReadFile(request, buffer, sizeof buffer, n)) && n > 0) body.append(buffer, n);
    if (!ok) return QStringLiteral("not read, error %1").arg(GetLastError());
    return body.isEmpty() ? QStringLiteral("an empty reply") : QString();
}

}  // namespace

int main(int argc, char** argv) {
    StackAwareApplication<QCoreApplication> app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: tavrel-test-parked URL COUNT\n", stderr);
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    setRequestWaitPolicy({true, [] { return false; }});
    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        runBesideRequests([&] {
            for (int i = 0; i < count; ++i) {
                if (const QString problem = fetch(url); !problem.isEmpty()) {
                    std::fprintf(stderr, "request %d: %s\n", i + 1, qPrintable(problem));
                    status = 1;
                    break;
                }
            }
            if (status == 0) std::printf("%d replies\n", count);
            QCoreApplication::exit(status);
        });
    });
    return app.exec();
}
