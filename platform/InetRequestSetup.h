#pragma once
// How one send of a request is told to curl: the options its session,
// connection and request carry, looked up along the handles' chain, and the
// header lines it goes with. curl keeps its own copy of every text option, so
// the texts set here need not outlive the call. Internal to the Internet layer.
#include "platform/InetHandle.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <memory>

namespace platform {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The address the request goes to, "http[s]://host:port/object".
QByteArray requestUrl(const InetHandle& req);

// The address, the program's name, the protocol version (HTTP/1.<httpMinor>
// when the request names none), the time-outs, the protocols, the
// certificate checks, the proxy and the credentials.
void setRequestOptions(CURL* c, const InetHandle& req, const QByteArray& url, quint32 httpMinor);

// The caller's header lines and the request's own; the list must outlive the
// transfer.
std::unique_ptr<curl_slist, SlistDeleter> setRequestHeaders(CURL* c, const InetHandle& req, const QString& headerText,
                                                             bool withBody);

}  // namespace platform
