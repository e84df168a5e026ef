#pragma once
// The window's own settings (its placement and tab, the lists' column widths)
// go to the settings store as the window goes. A store that cannot be written
// (its disk full, its folder not writable by this account) is said once, and
// while it stays so, a save is tried only after a quiet test of the store, so
// that a save of many values is not one failed write and one line on stderr
// per value. The store is looked at by each refresh too: the window's
// placement is saved only when the window closes, and the user can free
// space only before that.
#include <QString>

#include <functional>

namespace tavrel {

class SettingsSaves {
public:
    // Runs `store`, which answers false when a value was not stored. Answers
    // false when nothing was tried because the store still cannot be written,
    // or when `store` failed; the problem is then known.
    bool save(const std::function<bool()>& store);
    // Whether the store could be written now: free space on its disk, and
    // when that is short (or the store failed before), a quiet test.
    void check();

    // Empty while the store can be written; else its file and what is wrong
    // ("/x/registry.hive: cannot be written: No space left on device").
    const QString& problem() const { return problem_; }
    // Told whenever the problem comes or goes (empty when it went).
    std::function<void(const QString& problem)> onChange;

private:
    void setProblem(const QString& problem);

    QString problem_;
};

}  // namespace tavrel
