#pragma once
// The job's standing with the Sorvex server, kept by its search steps: the
// JobSession that holds the job's login (its session id and the task's user
// found at login). The queries below ask it, and answer as a job that has not
// logged in while it has none.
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

    // Made on first use (clsJob::Session), with the job's server URL.
    std::unique_ptr<JobSession> server;

    // Until the job has logged in its next tick logs in first.
    bool loggedIn() const;
    // Whether the server holds a session of the job that a logout ends.
    bool holdsServerSession() const;
    // The task's user, found at login; none before.
    std::optional<common::ServerUser> taskUser() const;
    // Why the job's last login or request failed, "" when it did not.
    QString loginFailure() const;
    // The request that ends the job's session, "" when there is none to end.
    QString logoutUrl() const;
};

}  // namespace tavrelsvc
