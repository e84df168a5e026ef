// The main window's lines about the task database while it is out of reach:
// a short one that it is and since when (which database and the engine's
// words in its tool tip), and one of its own, in full, for what became of a
// command given meanwhile, which stays until the next command; the handler
// and the error number only in its tool tip. Clicks that only show something
// add nothing.
#include "client/frmMain.h"

#include "common/Secrets.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "status/forms/StatusPage.h"

#include <QLabel>

namespace tavrel {

namespace {

constexpr char kAgain[] = " Give it again once the task database answers.";

struct Fate {
    const char* handler;
    const char* fate;   // what became of the command
    const char* again;  // when to give it again once the database answers; null: kAgain
};

// Commands that change something, by handler; handlers that only read and
// show (tree and list clicks, tabs, refreshes) are not here and say nothing.
const Fate kFates[] = {
    {"cmdTaskRun_Click", "Run: the task was not stored; it stays in the Task Editor.",
     " Press Run again once the task database answers."},
    {"cmdStatusPause_Click", "Pause was not done.", nullptr},
    {"mnuActionPause_Click", "Pause was not done.", nullptr},
    {"cmdStatusResume_Click", "Resume was not done.", nullptr},
    {"mnuActionResume_Click", "Resume was not done.", nullptr},
    {"cmdStatusCancel_Click", "Cancel was not done: the task goes on.", nullptr},
    {"mnuActionCancel_Click", "Cancel was not done: the task goes on.", nullptr},
    {"cmdStatusDelete_Click", "Delete was not done: the task is kept.", nullptr},
    {"mnuActionDelete_Click", "Delete was not done: the task is kept.", nullptr},
    {"cmdStatusClone_Click", "Clone was not done.", nullptr},
    {"mnuActionClone_Click", "Clone was not done.", nullptr},
    {"tvwStatus_DragDrop", "The result was not handed to the task.", nullptr},
};

const Fate* findFate(const QString& where) {
    for (const Fate& f : kFates)
        if (where == QLatin1String(f.handler)) return &f;
    return nullptr;
}

// During an outage: the fate and when to give the command again.
QString fateOf(const QString& where) {
    const Fate* f = findFate(where);
    if (!f) return QString();
    return QString::fromLatin1(f->fate) + QLatin1String(f->again ? f->again : kAgain);
}

}  // namespace

bool frmMain::commandMetOutage(const QString& where, const platform::Error& failure) {
    if (!pageStatus->noteCommandOutage(failure)) return false;
    const QString fate = fateOf(where);
    if (!fate.isEmpty()) {
        setStatusLine(lblCommandFate, fate,
                      fate + QStringLiteral("\n(") +
                          platform::numberedReport(where + QStringLiteral(": error "), failure.number(),
                                                   common::maskSecrets(failure.description()),
                                                   platform::NumberShown::HexWhenNegative) +
                          QLatin1Char(')'));
    }
    showTaskDbState(pageStatus->taskDbState());
    return true;
}

QString frmMain::commandFate(const QString& where) const {
    const Fate* f = findFate(where);
    return f ? QString::fromLatin1(f->fate) : QString();
}

void frmMain::commandGiven(const QString& where) {
    // A new command: what became of the one before has been read.
    if (!fateOf(where).isEmpty()) setStatusLine(lblCommandFate, QString(), QString());
}

void frmMain::showTaskDbState(const QString& state) {
    if (state.isEmpty()) {
        setStatusLine(lblTaskDbState, QString(), QString());
        return;
    }
    // Short, so that the command's line beside it is read whole; the rest on demand.
    const QString since = pageStatus->taskDbLostSince().toString(QStringLiteral("HH:mm:ss"));
    setStatusLine(lblTaskDbState,
                  QStringLiteral("Task database out of reach since %1 (off-line): connecting again.").arg(since),
                  state + QStringLiteral("\n") + pageStatus->taskDbLossReason());
}

}  // namespace tavrel
