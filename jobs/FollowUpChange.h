#pragma once
// A search's follow-up carried out as one change of the task database: the
// follower's row and the result row as the follow-up plans them, and the
// searched file's row in the job's own list of Files rows.
#include "search/FollowUp.h"

namespace platform {
class AdoRecordset;
}

namespace tavrelsvc {

// `files` is the job's open list of its task's Files rows; the searched
// file's row (in.file_number) is written there and the list left on it.
// When any part fails, what was written is taken back, the list is read
// again and the search stays the file's, to be read again later.
FollowUpResult carryOutFollowUp(platform::AdoRecordset& files, JobSession& session, qint16 code,
                                const FollowUpInput& in, FollowUpResult read, const SearchJobContext& job);

}  // namespace tavrelsvc
