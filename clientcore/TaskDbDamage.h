#pragma once
// A damaged page of the task database as the client meets it (bytes of the
// file overwritten, a disk that failed): the client names the database and
// what it could not read, says what to do, and goes on with what it can
// read. Each damage is said once, not at every refresh, and never while a
// busy pointer or a transaction is up.
#include <QSet>
#include <QString>

namespace platform {
class Error;
}

namespace tavrel {

// What the client reads, for the message: "the task list (Sorvex_Tavrel_Tasks)".
QString taskListPart();
QString searchResultsPart();

// The message for a damaged `part` of the database.
QString taskDbDamageText(const platform::Error& failure, const QString& part);

class TaskDbDamageNotice {
public:
    // True when `failure` is a damaged page: noted (to be said once by say())
    // and the caller goes on without what it read. False for anything else.
    bool note(const platform::Error& failure, const QString& part);
    // Shows what was noted and not yet said.
    void say();
    // Everything was read: a damage met later is said again.
    void readWell();

private:
    QSet<QString> said_;  // the parts whose damage was said
    QString unsaid_;
};

}  // namespace tavrel
