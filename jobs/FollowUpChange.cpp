#include "jobs/FollowUpChange.h"

#include "common/RowTimes.h"
#include "jobs/JobFileTally.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "search/FollowUpPlan.h"
#include "servicecore/DbRows.h"
#include "servicecore/TaskDb.h"

namespace tavrelsvc {

namespace {

void toFile(platform::AdoRecordset& files, qint32 fileNumber) {
    files.moveFirst();
    files.find(QStringLiteral("file_number=") + QString::number(fileNumber));
    if (files.eof())
        throw platform::Error(platform::adoerr::NoCurrentRecord,
                              QStringLiteral("Either BOF or EOF is True: file_number=%1").arg(fileNumber));
}

// False when the database did not take the row (said already).
bool writeRelease(platform::AdoRecordset& files, qint32 fileNumber, const FileRelease& release) {
    toFile(files, fileNumber);
    if (release.intermediate) files.setValue(QStringLiteral("intermediate"), *release.intermediate);
    common::setRowTime(files, QStringLiteral("next_action"), release.next_action);
    files.setValue(QStringLiteral("sorvex_task_id"), QVariant());
    // The search ended at the server: a repeat of it may be submitted again
    // as often, should the server forget it.
    files.setValue(kResubmissionsColumn, QVariant());
    return modGlobal_UpdateRecord(files);
}

// What was written was taken back: the list shows the rows as they are.
void rereadFiles(platform::AdoRecordset& files, qint32 fileNumber) {
    try {
        files.requery();
        if (!files.eof()) files.find(QStringLiteral("file_number=") + QString::number(fileNumber));
    } catch (const platform::Error&) {
        // The next tick reads the list again.
    }
}

}  // namespace

FollowUpResult carryOutFollowUp(platform::AdoRecordset& files, JobSession& session, qint16 code,
                                const FollowUpInput& in, FollowUpResult read, const SearchJobContext& job) {
    FollowUpResult r = std::move(read);
    try {
        const FollowUpPlan plan = clsJob_FollowUp(session, code, in, r, job);
        platform::TransactionGuard together(TaskDbConnection);
        const FollowUpRows rows = clsJob_WriteFollowUp(in, plan, r, job);
        if (rows.stored && (!rows.release || writeRelease(files, in.file_number, *rows.release))) {
            if (rows.release) together.commit();
            r.outcome = FollowUpOutcome::Done;
            return r;
        }
    } catch (const platform::Error& e) {
        rereadFiles(files, in.file_number);
        return clsJob_PutOffFollowUp(std::move(r), &e, job);
    }
    rereadFiles(files, in.file_number);
    return clsJob_PutOffFollowUp(std::move(r), nullptr, job);
}

}  // namespace tavrelsvc
