#pragma once
// What the search steps keep of a job between its ticks: the search form,
// built once per task and its prefix once per file, and how the current
// file's search stands at the server.
#include "convert/ImportQuellmarkProject.h"

#include <QByteArray>
#include <QString>

namespace tavrelsvc {

// The current search's status, handed to the Quellmark project status.
using SearchStatusValues = QuellmarkSearchStatusRecord;

struct SearchFormState {
    QByteArray SearchFormHead;       // parts from the parameter set, built once per task
    QString TitleTemplate;           // the parameter set's COM value
    QString QuantitationMethod;      // the parameter set's QUANTITATION value
    QByteArray SearchFormPrefix;     // the body up to the peak list, built per file
    QString FileComment;             // file_comment of the row the prefix was built for ...
    qint32 FileCommentFileNumber = -1;  // ... and that row's file_number
};

struct SearchProgressState {
    SearchStatusValues SearchStatusRecord;
    qint16 PendingNiceValue = -1;
    // The search whose "PostSearch" command has run: a search end read again
    // (the task database took no write of it) does not run it twice.
    QString PostSearchRanFor;
};

}  // namespace tavrelsvc
