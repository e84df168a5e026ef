#pragma once
// Pause, Resume, Cancel and Delete of one task, as the status buttons run
// them: each re-checks the owner and the open request at the moment it runs
// and tells the user why it does nothing. They work on the client's task
// database connection (TaskDbConnection).
#include <QString>

namespace tavrel {

enum class TaskAction { Pause, Resume, Cancel };

inline const QString NotValidNowMessage = QStringLiteral("Sorry, this command is not valid at the moment");

// "Could not find task when trying to <verb>" in the report box.
void showTaskNotFound(qint32 taskUid, const QString& verb);

QString requestWord(TaskAction action);  // "Pause", "Resume", "Cancel"

// True when the request was written (the service has then been woken).
// Cancel asks for confirmation first. `serviceDown`, when not empty, is what
// the window says of this computer's service that does not work: said
// instead of a wake-up that could not reach it, with that the request waits.
bool modGlobal_RequestTaskAction(qint32 taskUid, TaskAction action, const QString& serviceDown = {});

// The Delete button: owner check, the confirmation, then frmMain_DeleteTask.
bool modGlobal_AskAndDeleteTask(qint32 taskUid, const QString& peakListRoot);

// Removes the task's peak-list cache folder directly inside the peak-list
// root, never following a link in it (a link is removed as a link), and only
// then the task row, its file rows and its result rows, in one transaction
// (nothing while a request or an answer is open). A folder that cannot go
// (a root that is not trusted, an entry left in place) is named, and the
// rows stay so that Delete can be given again. True when the rows are gone.
bool frmMain_DeleteTask(qint32 taskUid, const QString& peakListRoot);

}  // namespace tavrel
