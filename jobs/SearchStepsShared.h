#pragma once
// What the search steps' two files share: the job as the search functions
// see it, and how the end of a search is carried out on the job.
#include "search/FollowUp.h"
#include "search/SearchContext.h"

namespace tavrelsvc {

class clsJob;

namespace searchsteps {

SearchJobContext contextOf(const clsJob& job);
bool hasQuellmarkProject(const clsJob& job);

// What becomes of the job once its search's follow-up (`code` its completion
// code) came to `r`: searched again, on to the next file, a wait for the
// database or the server, or a pause.
void settleFollowUp(clsJob& job, qint16 code, const FollowUpResult& r);

}  // namespace searchsteps

}  // namespace tavrelsvc
