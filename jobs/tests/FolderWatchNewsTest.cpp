// When a monitor task may rest until a notification: only while every folder
// it looks at reports its changes and nothing reported is still waiting.
#include "jobs/FolderWatchHub.h"
#include "jobs/JobWatchedFolders.h"
#include "platform/testsupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace tavrelsvc;

// The baseline is two watched folders, a recent whole walk, a hub and nothing pending. Only that
// baseline may report true, and each later case breaks exactly one of those conditions.
TEST(JobFolderWatch, OnlyAWatchWithNothingWaitingIsToldOfEveryChange) {
    testsupport::TempHome home;
    const QString in = home.file("in");
    const QString sub = in + "/sub";
    ASSERT_TRUE(QDir().mkpath(sub));
    // One hub serves every case, so each case's registrations must be taken off it before the next
    // case starts.
    const auto hub = std::make_shared<FolderWatchHub>();
    struct Case {
        const char* what;
        std::function<void(JobFolderWatch&)> change;
        bool told;
    } cases[] = {
        {"every folder watched, nothing waiting", [](JobFolderWatch&) {}, true},
        {"a folder reported a change", [&](JobFolderWatch& w) { w.changed.insert(in); }, false},
        {"a level of the pattern changed", [](JobFolderWatch& w) { w.rematch = true; }, false},
        {"notifications were lost", [](JobFolderWatch& w) { w.lost = true; }, false},
        {"a folder is not watched", [&](JobFolderWatch& w) { hub->remove(w, sub); w.watched.remove(sub); }, false},
        {"no whole walk yet", [](JobFolderWatch& w) { w.lastFullWalk = QDateTime(); }, false},
        {"no notifications at all", [](JobFolderWatch& w) { w.hub.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh watch per case keeps one case's change from carrying into the next.
        JobFolderWatch watch;
        watch.hub = hub;
        watch.folders = {in, sub};
        watch.roots = {in};
        // A folder counts as watched only when the hub answers Watching; both must be, or the
        // baseline itself would already fail.
        for (const QString& folder : {in, sub})
            if (hub->add(watch, folder) == platform::FolderWatchResult::Watching) watch.watched.insert(folder);
        ASSERT_EQ(watch.watched.size(), 2);
        // A null time here means no whole walk has happened, which is what the "no whole walk yet"
        // case sets.
        watch.lastFullWalk = QDateTime::currentDateTime();
        c.change(watch);
        EXPECT_EQ(watch.toldOfEveryChange(), c.told);
        // Once a case has reset the watch's own hub pointer, its folders are dropped through the
        // shared pointer instead.
        if (!watch.hub) hub->removeAll(watch);
    }
}

}  // namespace
