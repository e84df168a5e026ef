#pragma once
// What the search steps' two files share: the task as the search functions
// see it, and what the end of a search leads the job to.
#include "search/FollowUp.h"
#include "search/SearchContext.h"

namespace tavrelsvc {

class JobFiles;
class JobSearchSteps;
struct SearchStepTools;

namespace searchsteps {

SearchJobContext contextOf(const SearchStepTools& t);
bool hasQuellmarkProject(const JobFiles& files);

// What becomes of the job once its search's follow-up (`code` its completion
// code) came to `r`: searched again, on to the next file, a wait for the
// database or the server, or a pause.
void settleFollowUp(JobSearchSteps& steps, SearchStepTools& t, qint16 code, const FollowUpResult& r);

}  // namespace searchsteps

}  // namespace tavrelsvc
