#pragma once
// The window's status line on this computer's service, from the one verdict
// (ServiceState): what it is doing since when, that its tasks wait, and the
// command that gets it going the way this client meets it (the lasting
// start of common/ServiceCommands.h), or, for a lab member who may not,
// whom to ask.
#include "status/ServiceState.h"

#include <QString>

namespace tavrel {

struct ServiceLine {
    QString text;     // empty while the service works
    QString toolTip;  // the same with what happens next
};

// `serviceProgram` is the TavrelService the advice names.
ServiceLine serviceLine(const ServiceStateVerdict& verdict, const QDateTime& now, const QString& serviceProgram);

}  // namespace tavrel
