/*
 * Shares one platform folder watcher among many JobFolderWatch subscribers, keyed by folder. The
 * first subscriber to a folder starts the underlying watch, and only the last one leaving stops
 * it. Events for a folder are passed on to its current subscribers. Losing the watcher is passed
 * to every subscriber once, and a refused watch is logged once per hub.
 */
#include "jobs/FolderWatchHub.h"

#include "jobs/JobWatchedFolders.h"
#include "servicecore/EventLog.h"

namespace tavrelsvc {

// The handlers capture this, so they are cleared in the destructor before the hub goes away.
FolderWatchHub::FolderWatchHub(std::unique_ptr<platform::FolderWatcher> watcher) : watcher_(std::move(watcher)) {
    watcher_->setHandlers({[this](const QString& f) { changed(f); }, [this](const QString& f) { gone(f); },
                           [this] { lost(); }});
}

FolderWatchHub::~FolderWatchHub() { watcher_->setHandlers({}); }

// A folder already watched only gains the subscriber and returns Watching without asking the
// watcher again. Otherwise the subscriber is recorded only on Watching, a refusal is logged, and
// any other result is returned with nothing recorded.
platform::FolderWatchResult FolderWatchHub::add(JobFolderWatch& watch, const QString& folder) {
    const auto it = subscribers_.find(folder);
    if (it != subscribers_.end()) {
        it->insert(&watch);
        return platform::FolderWatchResult::Watching;
    }
    QString reason;
    const platform::FolderWatchResult result = watcher_->watch(folder, &reason);
    if (result == platform::FolderWatchResult::Watching) subscribers_[folder].insert(&watch);
    else if (result == platform::FolderWatchResult::Refused) reportRefusal(watch, folder, reason);
    return result;
}

// An unknown folder is ignored; the watcher is told to stop only when the folder's last subscriber
// has left.
void FolderWatchHub::remove(JobFolderWatch& watch, const QString& folder) {
    const auto it = subscribers_.find(folder);
    if (it == subscribers_.end()) return;
    it->remove(&watch);
    if (!it->isEmpty()) return;
    subscribers_.erase(it);
    watcher_->unwatch(folder);
}

void FolderWatchHub::removeAll(JobFolderWatch& watch) {
    // remove does not touch watch.watched, so the loop runs over a list that stays the same, and
    // it is cleared afterwards.
    for (const QString& folder : std::as_const(watch.watched)) remove(watch, folder);
    watch.watched.clear();
}

void FolderWatchHub::changed(const QString& folder) {
    const auto it = subscribers_.constFind(folder);
    if (it == subscribers_.constEnd()) return;
    // Iterates a copy, so a subscriber that subscribes or unsubscribes from noteChanged cannot
    // invalidate the loop.
    for (JobFolderWatch* watch : QSet<JobFolderWatch*>(*it)) watch->noteChanged(folder);
}

void FolderWatchHub::gone(const QString& folder) {
    // The folder's entry is taken out before notifying, so later events for it reach no one;
    // unwatch is not called.
    const QSet<JobFolderWatch*> watches = subscribers_.take(folder);
    for (JobFolderWatch* watch : watches) watch->noteGone(folder);
}

void FolderWatchHub::lost() {
    QSet<JobFolderWatch*> all;
    // The union means a watch on several folders hears noteLost once. Subscriptions are kept.
    for (const auto& watches : std::as_const(subscribers_)) all.unite(watches);
    for (JobFolderWatch* watch : all) watch->noteLost();
}

// Once per service run: the folders concerned are still found, only later.
void FolderWatchHub::reportRefusal(const JobFolderWatch& watch, const QString& folder, const QString& reason) {
    if (refusalReported_) return;
    refusalReported_ = true;
    modGlobal_WriteEventLog(EventWarning, watch.uID, watch.taskLabel, QStringLiteral(" "),
                            QStringLiteral("Folder change notifications are refused for %1 (%2); folders without "
                                           "them are scanned every MonitorActionDelay seconds instead")
                                .arg(folder, reason));
}

}  // namespace tavrelsvc
