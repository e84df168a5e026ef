#pragma once
// The system's mount table, read again only when it changed. Every result of
// a search names its data file by the network folders mounted here, thousands
// of times a minute; the kernel says when a mount or an unmount changed its
// table, so the table is read once and then only after such a change.
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace common {

class MountTable {
public:
    explicit MountTable(QString file) : file_(std::move(file)) {}
    const QString& file() const { return file_; }
    // The table's bytes, read anew when it changed since the last read (a
    // file that is not the kernel's table, as a test's, is read every time);
    // nothing when it cannot be read. `reread` says whether it was read now.
    std::optional<QByteArray> bytes(bool* reread = nullptr);

private:
    bool changed() const;

    QString file_;
    platform::UniqueFd fd_;
    bool kernels_ = false;  // the kernel's table: it says when it changed
    std::optional<QByteArray> bytes_;
};

}  // namespace common
