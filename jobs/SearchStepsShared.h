#pragma once
// What the search steps' two files share: the job as the search functions
// see it.
#include "search/SearchContext.h"

namespace tavrelsvc {

class clsJob;

namespace searchsteps {

SearchJobContext contextOf(const clsJob& job);
bool hasQuellmarkProject(const clsJob& job);

}  // namespace searchsteps

}  // namespace tavrelsvc
