/*
 * Appends a slash to a server address only where one is missing.
 */
#include "common/ServerAddress.h"

namespace common {

QString withTrailingSlash(const QString& url) { return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/'); }

}  // namespace common
