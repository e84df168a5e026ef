#pragma once
// Removing a folder and everything in it where other accounts may change it
// meanwhile (a task's peak-list folder in a lab's shared root): every step is
// taken relative to a folder already opened, so a name swapped for a link
// during the walk is removed as a link, never followed, at any depth; the
// walk stays on the folder's own file system; and an entry that changed under
// the walk is left where it is and named.
#include <QString>
#include <QStringList>

namespace platform {

struct TreeRemoval {
    bool gone = false;  // nothing is left at the name
    // What was left and why, each as "<name>/<path below it>: <reason>".
    QStringList left;
};

// Removes the entry `name` of the folder `parent` (a folder, a file or a
// link; a link is removed itself). `parent` is opened as named, so a link
// to it is followed: it is a configured folder; nothing below it ever is.
// An entry that is not there counts as gone.
TreeRemoval removeTree(const QString& parent, const QString& name);
// The same in a folder already opened (see TrustedFolder.h), named in what
// is left as `parentShown`.
TreeRemoval removeTree(int parent, const QString& parentShown, const QString& name);

}  // namespace platform
