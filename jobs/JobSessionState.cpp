#include "jobs/JobSessionState.h"

#include "search/JobSession.h"

namespace tavrelsvc {

JobSessionState::JobSessionState() = default;
JobSessionState::~JobSessionState() = default;

}  // namespace tavrelsvc
