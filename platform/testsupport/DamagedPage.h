#pragma once
// Bytes written into a page of a SQLite task database, as a failing disk or
// a stray program leaves them, and put back again.
#include "platform/AdoConnection.h"

#include <QFile>
#include <QSqlQuery>
#include <QString>

namespace testsupport {

class DamagedPage {
public:
    // Writes 16 bytes over the start of the first page of `table` (the
    // header of its root page) in the file, once what the write-ahead log
    // holds is in the file. `c` is a connection of the test to the file.
    DamagedPage(platform::AdoConnection& c, const QString& file, const QString& table) : file_(file) {
        c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).finish();
        QSqlQuery page = c.query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table});
        const qint64 root = page.next() ? page.value(0).toLongLong() : 0;
        page.finish();
        QSqlQuery size = c.query(QStringLiteral("PRAGMA page_size"));
        const qint64 pageSize = size.next() ? size.value(0).toLongLong() : 4096;
        size.finish();
        offset_ = (root - 1) * pageSize;
        QFile f(file_);
        if (root < 2 || !f.open(QIODevice::ReadWrite) || !f.seek(offset_)) return;
        original_ = f.read(16);
        f.seek(offset_);
        damaged_ = f.write(QByteArray(16, '\xEE')) == 16;
    }
    ~DamagedPage() { mend(); }
    DamagedPage(const DamagedPage&) = delete;
    DamagedPage& operator=(const DamagedPage&) = delete;

    bool damaged() const { return damaged_; }
    // Puts the bytes back.
    void mend() {
        if (!damaged_) return;
        QFile f(file_);
        if (f.open(QIODevice::ReadWrite) && f.seek(offset_) && f.write(original_) == original_.size()) damaged_ = false;
    }

private:
    QString file_;
    qint64 offset_ = 0;
    QByteArray original_;
    bool damaged_ = false;
};

// A commit of another connection: every connection reads the file again,
// its pages included, instead of what it kept of them.
inline void touchDatabase(platform::AdoConnection& c) {
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tavrel_test_touch (n INTEGER)"));
    c.execute(QStringLiteral("INSERT INTO tavrel_test_touch VALUES (1)"));
}

}  // namespace testsupport
