/*
 * Derives the time and size bounds of the service's replies from the Preferences' TimeOut and from
 * wait values read from TAVREL_TEST_SERVER_WAITS. Those values are read once into a function-local
 * static, so later changes to the variable are not seen.
 */
#include "servicecore/ServerWaits.h"

#include "common/Preferences.h"

#include <QString>
#include <QStringList>

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

constexpr qint64 kShortDocumentBytes = qint64(16) << 20;
// A result summary holds three lines per query of the search.
constexpr qint64 kResultsDocumentBytes = qint64(64) << 20;
constexpr qint64 kSubmissionReplyKept = 65536;

ServerWaits readWaits() {
    ServerWaits waits;
    const QStringList given = qEnvironmentVariable("TAVREL_TEST_SERVER_WAITS").split(QLatin1Char(','));
    bool ok = false;
    // Six comma-separated fields in a fixed order. A missing, unreadable or non-positive field
    // keeps its default, so "0,5000" sets only shortDocumentMs.
    if (const qint64 note = given.value(0).toLongLong(&ok); ok && note > 0) waits.noteAfterMs = note;
    if (const quint32 shortMs = given.value(1).toUInt(&ok); ok && shortMs > 0) waits.shortDocumentMs = shortMs;
    if (const qint64 retry = given.value(2).toLongLong(&ok); ok && retry > 0) waits.firstRetryMs = retry;
    if (const qint64 cut = given.value(3).toLongLong(&ok); ok && cut > 0) waits.notWholeMs = cut;
    if (const qint64 poll = given.value(4).toLongLong(&ok); ok && poll > 0) waits.firstPollMs = poll;
    if (const qint64 minute = given.value(5).toLongLong(&ok); ok && minute > 0) waits.repeatMinuteMs = minute;
    return waits;
}

}  // namespace

const ServerWaits& serverWaits() {
    static const ServerWaits waits = readWaits();
    return waits;
}

// TimeOut is in seconds and becomes 3600 when it is not above 0, so TimeOut 0 gives 3600000 ms.
quint32 receiveTimeoutMs() { return quint32(TimeOut > 0 ? TimeOut : 3600) * 1000u; }

platform::ReplyBounds shortDocumentBounds() {
    platform::ReplyBounds b;
    // The short wait never exceeds the receive timeout, and the document is bounded to 16 MiB.
    b.wholeMs = std::min(serverWaits().shortDocumentMs, receiveTimeoutMs());
    b.largestBytes = kShortDocumentBytes;
    return b;
}

platform::ReplyBounds resultsDocumentBounds() {
    platform::ReplyBounds b;
    // The first byte gets the short wait and the whole reply the full receive timeout, up to 64
    // MiB.
    b.firstByteMs = std::min(serverWaits().shortDocumentMs, receiveTimeoutMs());
    b.wholeMs = receiveTimeoutMs();
    b.largestBytes = kResultsDocumentBytes;
    return b;
}

platform::ReplyBounds submissionReplyBounds() {
    platform::ReplyBounds b;
    b.wholeMs = receiveTimeoutMs();
    b.keptBytes = kSubmissionReplyKept;
    return b;
}

}  // namespace tavrelsvc
