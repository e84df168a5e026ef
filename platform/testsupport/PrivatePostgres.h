#pragma once
// A PostgreSQL server of the test's own, on 127.0.0.1 and a free port, that
// the test may restart or stop as an administrator would (pg_ctl), which the
// shared test server must never be. Made from the PostgreSQL installed
// here; as root it runs as the account "postgres", as the server demands.
#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <csignal>

#include <unistd.h>

namespace testsupport {

class PrivatePostgres {
public:
    PrivatePostgres() {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        if (versions.isEmpty()) {
            problem_ = QStringLiteral("PostgreSQL is not installed");
            return;
        }
        bin_ = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        if (!dir_.isValid()) {
            problem_ = QStringLiteral("no temporary folder");
            return;
        }
        const QStringList toPostgres = {QStringLiteral("postgres:postgres"), dir_.path()};
        if (::getuid() == 0 && !run(QStringLiteral("/bin/chown"), toPostgres, false)) {
            problem_ = QStringLiteral("the folder cannot be given to the account postgres");
            return;
        }
        if (!pg(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                                           QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")})) {
            problem_ = QStringLiteral("initdb failed: ") + said_;
            return;
        }
        port_ = closedLocalPort();
        if (!start()) problem_ = QStringLiteral("the server did not start: ") + said_;
    }
    ~PrivatePostgres() {
        if (!problem_.isEmpty() || port_ == 0) return;
        pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                      QStringLiteral("stop")});
    }
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    // Empty when the server runs, else why not (the test skips).
    const QString& problem() const { return problem_; }
    // The connection string of its administrator's database, as TAVREL_TEST_PG gives one.
    QString adminConnectionString() const {
        return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=postgres;User ID=postgres;"
                              "Password=")
            .arg(port_);
    }
    // A restart as "pg_ctl restart" makes it (fast: every session is told
    // the server shuts down, and ended), waiting until it answers again.
    bool restart() {
        return pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                                             QStringLiteral("-w"), QStringLiteral("restart")});
    }
    // Stopped as "pg_ctl stop" does (fast: sessions are ended), and started
    // again on the same port.
    bool stop() {
        return pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                                             QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool start() {
        return pg(QStringLiteral("pg_ctl"),
                  {QStringLiteral("-D"), data(), QStringLiteral("-l"), dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                   QStringLiteral("-o"),
                   QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -c fsync=off").arg(port_).arg(dir_.path()),
                   QStringLiteral("start")});
    }
    const QString& said() const { return said_; }
    // Sends a signal to the server and each of its processes, as "kill
    // -STOP" on them leaves a database that takes connections and answers
    // nothing. False when its process is not known.
    bool signalAll(int number) const {
        QFile note(dir_.filePath(QStringLiteral("data/postmaster.pid")));
        if (!note.open(QIODevice::ReadOnly)) return false;
        bool ok = false;
        const pid_t server = pid_t(QString::fromLatin1(note.readLine()).trimmed().toInt(&ok));
        if (!ok || server <= 0) return false;
        QList<pid_t> all{server};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1 && after[1].toInt() == server) all << pid_t(entry.toInt());
        }
        for (const pid_t p : all) ::kill(p, number);
        return true;
    }

private:
    QString data() const { return dir_.filePath(QStringLiteral("data")); }
    // A server program, as the account that may run it.
    bool pg(const QString& program, const QStringList& args) { return run(bin_ + program, args, ::getuid() == 0); }
    bool run(const QString& program, const QStringList& args, bool asPostgres) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(dir_.path());
        if (asPostgres)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        // pg_ctl -w waits for the server itself, within its own bound.
        const bool finished = p.waitForFinished(120000);
        said_ = QString::fromLocal8Bit(p.readAll()).trimmed();
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString bin_;
    quint16 port_ = 0;
    QString problem_;
    QString said_;
};

}  // namespace testsupport
