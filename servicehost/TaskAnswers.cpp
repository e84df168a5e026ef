/*
 * Answers a request in the current task row by clearing action_request, setting action_response
 * and storing the row; answerFailure does this with an error text after a failed handling.
 */
#include "servicehost/TaskAnswers.h"

#include "common/TaskDbTables.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"

namespace tavrelsvc {

bool writeAnswer(platform::AdoRecordset& rs, const QString& text) {
    rs.setValue(QStringLiteral("action_request"), QVariant());
    rs.setValue(QStringLiteral("action_response"), text);
    return modGlobal_UpdateRecord(rs);
}

QString errorAnswer(const platform::Error& e) {
    return common::fitColumn(common::kTasksTable, QStringLiteral("action_response"),
                             e.report(QStringLiteral("Error ")));
}

bool answerFailure(platform::AdoRecordset& rs, const platform::Error& e) {
    try {
        // A pending edit is cancelled first so that the half-made change is not stored together
        // with the answer.
        if (rs.editMode() != platform::AdoRecordset::EditMode::None) rs.cancelUpdate();
        if (rs.eof() || rs.bof()) return false;
        return writeAnswer(rs, errorAnswer(e));
    } catch (...) {
        return false;
    }
}

}  // namespace tavrelsvc
