// What each answer of the search server means, by the request it answered:
// the one table every step takes its verdict from.
#include "servicecore/ServerAnswerVerdict.h"

#include "common/Preferences.h"
#include "platform/InetErrors.h"

#include <gtest/gtest.h>

using namespace common::preferencevalues;

using namespace tavrelsvc;
namespace err = platform::inet_err;

namespace {

ServerAnswer answer(quint32 sendError, long status = 0, const char* location = "", const char* encoding = "",
                    quint32 readError = 0) {
    return ServerAnswer{sendError, status, QString::fromLatin1(location), QString::fromLatin1(encoding), readError};
}

}  // namespace

TEST(ServerAnswerVerdict, RequestsAreKnownByProgramAndAction) {
    const struct {
        const char* url;
        ServerRequest request;
    } rows[] = {
        {"http://h/cgi/client.pl?version", ServerRequest::Probe},
        {"http://h/cgi/ms-geterror.exe?1", ServerRequest::Probe},
        {"http://h/cgi/login.pl?display=nothing&onerrdisplay=nothing&action=login&username=a", ServerRequest::Login},
        {"http://h/cgi/login.pl?display=nothing&action=issecuritydisabled", ServerRequest::Login},
        {"http://h/cgi/login.pl?display=nothing&action=ispermitted&sessionID=S&sectask=19", ServerRequest::Session},
        {"http://h/cgi/login.pl?display=nothing&action=logout&sessionID=S", ServerRequest::Session},
        {"http://h/cgi/client.pl?create_task_id&sessionID=S", ServerRequest::TaskId},
        {"http://h/cgi/client.pl?status&task_id=7", ServerRequest::Status},
        {"http://h/cgi/client.pl?nice_job&task_id=7&nice_value=2", ServerRequest::Status},
        {"http://h/cgi/client.pl?results&task_id=7", ServerRequest::Results},
        {"http://h/cgi/client.pl?user_params&task_id=7", ServerRequest::Parameters},
        {"http://h/cgi/get_params.pl?Show=MS_USERS", ServerRequest::Parameters},
        {"http://h/cgi/master_results.pl?file=x", ServerRequest::Other},
    };
    for (const auto& r : rows) EXPECT_EQ(serverRequestOf(QString::fromLatin1(r.url)), r.request) << r.url;
}

TEST(ServerAnswerVerdict, EachAnswerIsAWaitARefusalOrNoFault) {
    const struct {
        const char* name;
        ServerRequest request;
        ServerAnswer answer;
        ServerFault fault;
        bool person;
    } rows[] = {
        {"no connection", ServerRequest::Status, answer(err::CannotConnect), ServerFault::OutOfReach, false},
        {"silence", ServerRequest::Login, answer(err::Timeout), ServerFault::OutOfReach, false},
        {"untrusted", ServerRequest::Probe, answer(err::InvalidCa), ServerFault::Untrusted, false},
        {"cancelled by a stop", ServerRequest::Status, answer(err::OperationCancelled), ServerFault::None, false},
        {"503", ServerRequest::Upload, answer(0, 503), ServerFault::ServerError, false},
        {"500 of the login", ServerRequest::Login, answer(0, 500), ServerFault::ServerError, false},
        {"429", ServerRequest::TaskId, answer(0, 429), ServerFault::ServerError, false},
        {"401", ServerRequest::Status, answer(0, 401), ServerFault::Credentials, true},
        {"407", ServerRequest::Login, answer(0, 407), ServerFault::ProxyCredentials, true},
        {"403", ServerRequest::Probe, answer(0, 403), ServerFault::Forbidden, true},
        {"404", ServerRequest::Results, answer(0, 404), ServerFault::Missing, true},
        {"302", ServerRequest::Upload, answer(0, 302, "http://h2/x"), ServerFault::Moved, true},
        {"307 not followed", ServerRequest::Status, answer(0, 307, "http://h2/x"), ServerFault::Moved, true},
        {"gzip", ServerRequest::Status, answer(0, 0, "", "gzip"), ServerFault::Encoded, true},
        {"400 of a status poll is the search's", ServerRequest::Status, answer(0, 400), ServerFault::None, false},
        {"400 of a task id", ServerRequest::TaskId, answer(0, 400), ServerFault::Refused, true},
        {"a reply the connection cut", ServerRequest::Results, answer(0, 0, "", "", err::ConnectionReset),
         ServerFault::OutOfReach, false},
        {"an empty document", ServerRequest::Status, answer(0), ServerFault::None, false},
    };
    for (const auto& r : rows) {
        const ServerFault fault = serverFaultOf(r.request, r.answer);
        EXPECT_EQ(fault, r.fault) << r.name;
        EXPECT_EQ(needsPerson(fault), r.person) << r.name;
        // A refusal says what a person must do; a wait does not.
        EXPECT_EQ(serverFaultWords(fault, r.answer).todo.isEmpty(), !r.person) << r.name;
    }
}

TEST(ServerAnswerVerdict, WordsNameTheAnswerAndWhatToDo) {
    WebUserName.clear();
    ServerFaultWords w = serverFaultWords(ServerFault::Credentials, answer(0, 401));
    EXPECT_EQ(w.reason, "HTTP status 401");
    EXPECT_EQ(w.state, "asks for web credentials");
    EXPECT_TRUE(w.todo.contains("Preferences")) << qPrintable(w.todo);
    WebUserName = QStringLiteral("web");
    EXPECT_EQ(serverFaultWords(ServerFault::Credentials, answer(0, 401)).state, "refuses the web credentials of the Preferences");
    WebUserName.clear();
    w = serverFaultWords(ServerFault::Moved, answer(0, 302, "http://elsewhere:81/x"));
    EXPECT_EQ(w.state, "sends the service's requests to http://elsewhere:81/x");
    // A redirect an upload cannot follow names the server's redirect, not
    // an address to correct; one elsewhere, or a 302, does.
    const QString upload = QStringLiteral("http://lab:8080/sorvex/cgi/nph-sorvex.exe?1+--taskID+7");
    for (const char* location : {"http://lab:8080/sorvex2/cgi/nph-sorvex.exe", "/sorvex2/cgi/nph-sorvex.exe"}) {
        w = serverFaultWords(ServerFault::Moved, answer(0, 307, location), upload);
        EXPECT_TRUE(w.state.contains("on the same server, a redirect an upload cannot follow")) << qPrintable(w.state);
        EXPECT_FALSE(w.todo.contains("address")) << qPrintable(w.todo);
    }
    for (const auto& [status, location] : {std::pair{308, "http://lab:8081/sorvex/cgi/nph-sorvex.exe"},
                                           std::pair{302, "http://lab:8080/sorvex2/cgi/nph-sorvex.exe"}}) {
        w = serverFaultWords(ServerFault::Moved, answer(0, status, location), upload);
        EXPECT_EQ(w.todo, "correct the Sorvex server's address in Preferences") << status;
    }
    w = serverFaultWords(ServerFault::Encoded, answer(0, 0, "", "gzip"));
    EXPECT_EQ(w.reason, "Content-Encoding: gzip");
}
