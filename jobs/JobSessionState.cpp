/*
 * Each query asks the job's JobSession held in server, and answers false, no user or an empty
 * string while no session object has been made yet.
 */
#include "jobs/JobSessionState.h"

#include "search/JobSession.h"

namespace tavrelsvc {

// Defined here, where JobSession is complete, because destroying the unique_ptr needs its full
// type; the header only declares it.
JobSessionState::JobSessionState() = default;
JobSessionState::~JobSessionState() = default;

bool JobSessionState::loggedIn() const { return server && server->loggedIn(); }

bool JobSessionState::holdsServerSession() const { return server && server->holdsServerSession(); }

std::optional<common::ServerUser> JobSessionState::taskUser() const {
    return server ? server->TaskUser : std::nullopt;
}

QString JobSessionState::loginFailure() const { return server ? server->lastFailure() : QString(); }

QString JobSessionState::logoutUrl() const { return server ? server->logoutUrl() : QString(); }

}  // namespace tavrelsvc
