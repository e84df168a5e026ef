// What the status tab says of the service and the database beyond the task
// rows: this computer's service by the one verdict (ServiceState) in the
// root node, in each task row it holds up and, through serviceStateChanged,
// in the window's status line; the services of other computers by their
// heartbeats; and the root node and the list while the task database is out
// of reach.
#include "status/forms/StatusPage.h"

#include "clientcore/ClientGlobals.h"
#include "clientcore/ServiceWakeUp.h"
#include "common/CommandLineArgs.h"
#include "common/Heartbeat.h"
#include "common/TaskDbConnection.h"
#include "platform/ProgramProcess.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusTreeModel.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>

namespace tavrel {

void StatusPage::judgeService() {
    ServiceSigns signs;
    signs.lastBeat = heartbeats_.lastBeat(LocalComputerName);
    signs.beatStale = heartbeats_.stoppedSince(LocalComputerName).has_value();
    signs.beatCurrent = heartbeats_.beatCurrent(LocalComputerName);
    signs.process = serviceProcess();
    // A stopped service's socket soon takes no more connections, and with
    // them goes the one that names its process (to whoever may not read its
    // lock): the process seen before stands while it lives.
    if (signs.process && *signs.process == 0 && knownProcess_ > 0 &&
        QFileInfo::exists(QStringLiteral("/proc/%1").arg(knownProcess_)))
        signs.process = knownProcess_;
    knownProcess_ = signs.process ? *signs.process : 0;
    signs.processStopped = signs.process && *signs.process > 0 && platform::isProcessStopped(*signs.process);
    // What the service says of itself counts only while it lives.
    if (signs.process) signs.databaseWait = common::readDatabaseWaitNote(ProgramFolder);
    // A failed wake-up counts until one is answered.
    signs.wakeFailed = wakeFailed_;
    const bool missing = TrayMessageId == 0 &&
                         common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug")) && !signs.process;
    signs.wakeDelivered = std::exchange(wakeDelivered_, false);
    const ServiceStateVerdict before = serviceState_.verdict();
    const ServiceStateVerdict& now = serviceState_.take(signs);
    if (now == before && missing == foregroundMissing_) return;
    foregroundMissing_ = missing;
    emit serviceStateChanged(now);
    if (now.condition == ServiceCondition::NotRunning) watchdog_.offerStart();
}

void StatusPage::noteWakeUp(bool delivered) {
    wakeFailed_ = !delivered;
    wakeDelivered_ = delivered;
    applyServiceMarks();
}

void StatusPage::applyServiceMarks() {
    judgeService();
    const ServiceStateVerdict& local = serviceState_.verdict();
    QHash<QString, ServiceMark> marks;
    QSet<qint32> marked;
    for (auto it = lastStates_.constBegin(); it != lastStates_.constEnd(); ++it) {
        const std::optional<ServiceMark> mark = heartbeats_.markOf(it.value(), LocalComputerName, local);
        if (!mark) continue;
        marks.insert(taskNodeKey(it.key()), *mark);
        marked.insert(it.key());
        treeModel_->setServiceMark(treeModel_->item(taskNodeKey(it.key())), mark->toolTip);
    }
    for (qint32 uid : markedTasks_)
        if (!marked.contains(uid)) treeModel_->setServiceMark(treeModel_->item(taskNodeKey(uid)), QString());
    markedTasks_ = marked;
    listModel_->setServiceMarks(marks);
    fitStatusColumn();
    showRootState();
}

void StatusPage::showRootState() {
    if (database_.lost()) {
        treeModel_->setRootMark(QStringLiteral("off-line"),
                                QStringLiteral("The task database (%1) cannot be reached: Sorvex Tavrel connects "
                                               "again in the background; what is shown is as it was read last.")
                                    .arg(database_.database()),
                                true);
        return;
    }
    const ServiceStateVerdict& local = serviceState_.verdict();
    if (local.working()) {
        treeModel_->setRootMark(QString(), QString(), false);
        return;
    }
    const QString since = local.sinceText(QDateTime::currentDateTime());
    treeModel_->setRootMark(QStringLiteral("service ") + local.words(),
                            QStringLiteral("Sorvex Tavrel Service of this computer is %1%2: its tasks wait for it.")
                                .arg(local.words(), since.isEmpty() ? QString() : QLatin1Char(' ') + since),
                            false);
}

void StatusPage::showOffline() {
    showRootState();
    // The list stays as it was read last, said not current beside it.
    if (database_.lost() && listReadAt_.isValid())
        setListNote(QStringLiteral("Not current: the task database cannot be reached. This list is as read at %1.")
                        .arg(listReadAt_.toString(QStringLiteral("HH:mm:ss"))));
    else if (database_.lost())
        setListNote(QStringLiteral("The task database cannot be reached: the list is read once it answers."));
    else
        setListNote(QString());
    const QString state = database_.lossText();
    if (state == taskDbState_) return;
    taskDbState_ = state;
    emit taskDbStateChanged(state);
}

void StatusPage::setListNote(const QString& note) {
    listModel_->setStale(!note.isEmpty());
    if (lblListNote->text() == note) return;
    lblListNote->setText(note);
    lblListNote->setVisible(!note.isEmpty());
}

bool StatusPage::noteCommandOutage(const platform::Error& failure) {
    if (!database_.noteFailure(failure)) return false;
    // What the list showed may be gone with the command's read: it is read again once the database is back.
    listStale_ = true;
    showOffline();
    return true;
}

}  // namespace tavrel
