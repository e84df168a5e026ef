#pragma once
// The job's standing with the Sorvex server, kept by its search steps: the
// session id of its login, the task's user found at login, and the JobSession
// the search functions exchange through.
#include "common/ServerReplies.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavrelsvc {

class JobSession;

struct JobSessionState {
    JobSessionState();
    ~JobSessionState();
    JobSessionState(const JobSessionState&) = delete;
    JobSessionState& operator=(const JobSessionState&) = delete;

    // None until the job has logged in (its next tick logs in first); "" after
    // a login to a server that hands out no session id.
    std::optional<QString> id;
    std::optional<common::ServerUser> ServerUser;  // the task's user, found at login
    // Made on first use (clsJob::Session), with the job's session id.
    std::unique_ptr<JobSession> server;

    bool loggedIn() const { return id.has_value(); }
    // Whether the server holds a session of the job that a logout ends.
    bool holdsServerSession() const { return id && !id->isEmpty(); }
};

}  // namespace tavrelsvc
