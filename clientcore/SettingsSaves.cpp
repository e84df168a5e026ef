#include "clientcore/SettingsSaves.h"

#include "common/Settings.h"
#include "platform/RegistryHive.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace tavrel {

namespace {

// Whether the disk of the settings file holds room for a new copy of it,
// which a save writes beside the old one before it replaces it.
bool roomForAnotherCopy() {
    const QString hive = platform::RegistryHive::defaultPath();
    const QStorageInfo disk(QFileInfo(hive).absolutePath());
    if (!disk.isValid() || disk.bytesAvailable() < 0) return true;  // nothing to tell by
    const qint64 block = std::max(disk.blockSize(), 512);
    const qint64 needed = (QFileInfo(hive).size() / block + 2) * block;
    return disk.bytesAvailable() >= needed;
}

// The store's problem as a quiet test of a write finds it now (the hive
// written back as it is): empty when it can be written.
QString writeProblem() { return common::settingsStoreProblem(true); }

}  // namespace

bool SettingsSaves::save(const std::function<bool()>& store) {
    if (!problem_.isEmpty()) {
        if (!roomForAnotherCopy()) return false;
        const QString now = writeProblem();
        setProblem(now);
        if (!now.isEmpty()) return false;
    }
    if (store()) return true;
    QString why = writeProblem();
    // Gone by the time it was looked at: said as what it was.
    if (why.isEmpty()) why = platform::RegistryHive::defaultPath() + QStringLiteral(": a value could not be written");
    setProblem(why);
    return false;
}

void SettingsSaves::check() {
    const bool room = roomForAnotherCopy();
    // A disk with room is no reason to write; one without keeps a known problem.
    if (problem_.isEmpty() == room) return;
    setProblem(writeProblem());
}

void SettingsSaves::setProblem(const QString& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    if (onChange) onChange(problem_);
}

}  // namespace tavrel
