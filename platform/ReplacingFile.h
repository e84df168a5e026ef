#pragma once
// A file written as a new file beside its name and renamed over the name
// once it is whole. Whatever stood at the name (a link another account
// planted, a hard link to someone's file, the previous output) is replaced,
// never written through, and a reader never meets half a file.
#include "platform/SharedFile.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A new file of a name no other file has, "<name>.XXXXXX", in the folder
// open as `folder`, made for reading and writing (mode 0600): its name in
// *temporary. Invalid with errno set when it cannot be made.
UniqueFd makeTemporaryFile(int folder, const QByteArray& name, QByteArray* temporary);

class ReplacingFile {
public:
    // Makes the new file: the modes of the file it replaces (or of the
    // umask) and, in a group-shared folder, the folder's group (see
    // shareWithFolderGroup). isOpen() is false when it could not be made.
    explicit ReplacingFile(const QString& path, FileReaders readers = FileReaders::Folder);
    // The new file is removed unless commit() renamed it.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const QString& path() const { return path_; }

    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    // Closes the new file, after flushing it to the disk when `durable`, and
    // renames it over the path.
    bool commit(bool durable = false);

    // 0, or the errno of the first failure (making, writing, closing, renaming).
    int error() const { return error_; }
    // The system's text for error(); "it is a folder" for a folder at the
    // path; the folder named for one on the way that is no folder to trust
    // (see openTrustedEntry).
    QString errorText() const;

private:
    bool fail(int error);

    QString path_;
    UniqueFd folder_;       // the file's folder, opened as openTrustedEntry opens it
    QByteArray name_;       // the file's name in it
    QByteArray temporary_;  // the new file's name in it
    QString folderProblem_;
    UniqueFd fd_;
    int error_ = 0;
    bool made_ = false;
    bool renamed_ = false;
};

}  // namespace platform
