#pragma once
#include "platform/UniqueFd.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The folder that holds the task database, the registry hive, the event log and
// the other files the programs keep beside themselves: $TAVREL_HOME when set;
// else, for programs installed into the system's program folder, the installed
// state folder (/var/lib/tavrel for a package); else the folder of the running
// executable. No trailing separator. No program makes it: neither one named
// by $TAVREL_HOME (anchorProgramFolder refuses it) nor the installed one (see
// programFolderProblem).
QString resolveProgramFolder();

// Makes a relative $TAVREL_HOME absolute, against the folder the program was
// started in. Each program calls it first, before anything changes the
// current folder (the programs work in their program folder), so that every
// later reading, and every program started from this one, names the same
// folder. False, said on standard error, when $TAVREL_HOME names no
// folder: the program ends without making anything.
bool anchorProgramFolder();

// The installation's read-only data folder (<prefix>/share/tavrel: help pages,
// SQL scripts) when the running program is an installed one, found beside the
// program's own folder whatever the prefix; empty in a build tree.
QString installedDataFolder();

// Empty when this process may make files in the folder, else why not (the
// folder named, with the system's reason). A missing installed program folder
// is the installation's to make: the text gives the administrator's command.
QString programFolderProblem(const QString& folder);

// The folder of the service's sockets, its instance lock and its work
// folders: "run" in the program folder. It is the program folder owner's (the
// service's account) alone to write: an account that could make names in it
// could stand in for the service, or hold its lock. Made (mode 0750, which
// the folder's group may enter) only by that owner, whose folder of an older
// version that others could write is closed; nobody else makes it.
QString runtimeFolder(const QString& programFolder);
// Empty when the programs may trust "run": missing (nothing listens there
// then), or a folder of the program folder's owner that nobody else may
// write. Else why not, the folder named with its owner and its mode.
QString runtimeFolderProblem(const QString& programFolder);
// For the service, which owns the program folder: makes "run" its own. One
// that is not (another account's folder, one that others may write, a link,
// a file) is put aside, whole, under
// a new name beside it, which *putAside names. Empty when "run" is the
// service's afterwards, else why not.
QString claimRuntimeFolder(const QString& programFolder, QString* putAside);
// Renames what stands at the folder's name to a new name beside it,
// "NAME.put-aside-DATE-TIME" (with letters added when that is taken), for
// whoever looks into it; *putAside names it. Empty, or why not.
QString putFolderAside(const QString& folder, QString* putAside);
// Empty when the folder is fit to hold sockets, else why not.
QString privateFolderProblem(const QString& folder);

// The service's hold on its run/ after claimRuntimeFolder: the folder by its
// descriptor, so that a rename of it by anybody who may write the program
// folder is noticed, and the folder, with its socket and its locks, put back.
class RuntimeFolderHold {
public:
    // Renames that follow each other closer than this are one event: a
    // member who renames run/ again and again is named once, not at every
    // move back.
    static constexpr qint64 kQuietMs = 10 * 60 * 1000;

    bool hold(const QString& programFolder);
    enum class Look {
        Same,       // run/ is the folder held
        MovedBack,  // it had been renamed: what stood at run/ is put aside and the folder moved back
        Lost,       // it had been renamed and cannot be moved back
    };
    // What changed is said in *said (left as it is when nothing is to be
    // said): a folder moved back at the first rename after a quiet time
    // (with how many renames since the last line went unsaid), one that is
    // lost once until it is back.
    Look look(QString* said);
    // Milliseconds of a steady clock; tests give their own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

private:
    QString currentName() const;              // where the folder held is now
    bool heldAt(const QString& path) const;  // the folder held stands at the path
    QString folder_;
    UniqueFd fd_;
    bool lost_ = false;
    std::function<qint64()> clock_;
    std::optional<qint64> lastMovedBack_;  // when it was last moved back
    int unsaid_ = 0;                       // moves back since the last line
};

}  // namespace platform
