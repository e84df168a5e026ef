#pragma once
// What a finished search's follow-up will do, decided before the database
// is touched: which of the file's queries are searched again and, for a
// follow-up limited to them, the intermediate file that the next submission
// sends in place of the peak list.
#include "search/FollowUp.h"
#include "search/FollowUpSelection.h"

namespace tavrelsvc {

struct FollowUpPlan {
    FollowUpSelection selection;
    QString intermediate;          // intermediateFilePath of the searched file
    bool queriesWritten = false;   // the selection names queries to search again
    bool useIntermediate = false;  // ... and the intermediate file holds something
};

// Reads the search's parameters from the server for a per-query follow-up and
// writes the intermediate file; throws platform::Error when the server's reply
// or the file cannot be used.
FollowUpPlan planFollowUp(JobSession& session, const FollowUpInput& in, const SearchRead& read,
                          const SearchJobContext& job);

}  // namespace tavrelsvc
