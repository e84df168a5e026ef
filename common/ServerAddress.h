#pragma once
// The Sorvex Server's address (BaseUrl) names the folder of the server's
// scripts, and every request appends a script's name to it ("client.pl",
// "login.pl?..."): without its trailing slash "http://host/sorvex/cgi" would
// ask for "http://host/sorvex/cgiclient.pl". Every place that takes an
// address from a user (the settings as stored, the Preferences dialog,
// demo-setup) takes it with the slash added.
#include <QString>

namespace common {

// `url` with "/" at its end.
QString withTrailingSlash(const QString& url);

}  // namespace common
