/*
 * Shared by the reader fuzz targets: run writes each input to a temporary file named after the
 * process, opens the event log on /dev/null once, and lets the given converter read that file into
 * a PeakListWriter whose output goes to /dev/null. job supplies a context in which every form
 * lookup returns "812.4".
 */
#pragma once
// Shared set-up of the reader fuzz targets: each input becomes a file that the
// reader converts into the null device.
#include "convert/PeakListFormats.h"
#include "convert/PeakListIo.h"
#include "servicecore/EventLog.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

namespace fuzzreader {

inline QString inputPath() {
    // The process id keeps parallel fuzzing processes from sharing one input file; the static
    // local builds the name only once.
    static const QString path = QDir::tempPath() + QStringLiteral("/tavrel-fuzz-%1.in").arg(::getpid());
    return path;
}

inline tavrelsvc::PeakListJobContext job() {
    tavrelsvc::PeakListJobContext context;
    context.GetFormValue = [](const QString&, const QString&) { return QStringLiteral("812.4"); };
    return context;
}

template <typename Convert>
int run(const uint8_t* data, size_t size, Convert&& convert) {
    // The static local opens the log once per process, however many inputs follow.
    static const bool logOpen = tavrelsvc::EventLogStream::open(QStringLiteral("/dev/null"));
    (void)logOpen;
    QFile file(inputPath());
    // If the input cannot be written, the input is dropped and 0 is returned, as for any other
    // input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    tavrelsvc::PeakListWriter out;
    out.create(QStringLiteral("/dev/null"));
    convert(inputPath(), out);
    out.close();
    return 0;
}

}  // namespace fuzzreader
