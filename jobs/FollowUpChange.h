#pragma once
// A search's follow-up carried out as one change of the task database: the
// follow-up decides its rows (search/FollowUp.h), and this is their one
// writer: the follower's row, the result row and the searched file's row in
// the job's own list of Files rows, all of them or none.
#include "search/FollowUp.h"

namespace tavrelsvc {

class JobFiles;

// `files` is the job's list of its task's Files rows; the searched file
// (in.file_number) is its current file, whose row is written there and the
// list left on it. When any part fails, what was written is taken back, the
// list is read again and the search stays the file's, to be read again
// later: said once, after the database's wait when it holds.
FollowUpResult carryOutFollowUp(JobFiles& files, JobSession& session, qint16 code, const FollowUpInput& in,
                                SearchRead read, const SearchJobContext& job);

// Appends the result row with a new result_number, unless the same search's
// result is recorded already (its reply read twice: `recorded`, when the
// caller looked, else asked here); false after
// "(TVS1019) ..." (or the key helper's own report), or a fault of the
// database said once.
bool clsJob_WriteResultRow(const common::ResultRow& row, const SearchJobContext& job,
                           std::optional<bool> recorded = std::nullopt);

}  // namespace tavrelsvc
