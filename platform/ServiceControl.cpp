/*
 * Gives the program Windows-style service control calls built from three parts: a registry hive in
 * the program folder that holds each service's registration, a socket through which the running
 * service answers, and the service manager's unit, which starts and stops its process. Handles are
 * numbers in a process-wide map guarded by a mutex. OpenSCManager makes a manager record bound to
 * the program folder; OpenService and CreateService derive service records from it that carry the
 * folder, the service name and the mapped access. Status and controls are asked of the service
 * over its channel. When nothing listens, a ServiceStartMarker tells start pending from stopped.
 */
#include "platform/ServiceControl.h"

#include "platform/Error.h"
#include "platform/FolderMark.h"
#include "platform/LocalChannel.h"
#include "platform/ProgramFolder.h"
#include "platform/ServiceManager.h"
#include "platform/ServiceStartMarker.h"

#include <QtEndian>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// The manager flag keeps the two kinds of handle apart, because findHandle matches on it. access
// holds the rights that each call tests.
struct HandleRecord {
    bool manager = false;
    QString folder;
    QString serviceName;  // as registered
    quint32 access = 0;
};

// Guards handles and nextHandle. findHandle returns a copy, so callers keep using a record after
// the lock is released and after the handle is closed.
std::mutex handlesMutex;
std::map<SC_HANDLE, HandleRecord> handles;
// The counter steps by 4 before each use, so the first handle is 0x1004.
SC_HANDLE nextHandle = 0x1000;
// Atomic so it can be changed while other threads read it; the same wait bounds socket answers and
// service manager runs.
std::atomic<int> answerTimeoutMs{30000};

SC_HANDLE addHandle(HandleRecord record) {
    const std::lock_guard lock(handlesMutex);
    // The counter is raised and used under the lock, so two threads never receive the same handle.
    nextHandle += 4;
    handles.emplace(nextHandle, std::move(record));
    return nextHandle;
}

std::optional<HandleRecord> findHandle(SC_HANDLE handle, bool manager) {
    const std::lock_guard lock(handlesMutex);
    const auto it = handles.find(handle);
    // A handle of the wrong kind counts as unknown; a service handle passed where a manager is
    // expected gives ERROR_INVALID_HANDLE.
    if (it == handles.end() || it->second.manager != manager) return std::nullopt;
    return it->second;
}

// What the generic rights stand for on a service.
quint32 mapServiceAccess(quint32 access) {
    // Only GENERIC_READ and GENERIC_EXECUTE are expanded; any other bits pass through unchanged.
    // With GENERIC_EXECUTE alone, START works but QueryServiceStatus is denied, because
    // SERVICE_QUERY_STATUS comes only with GENERIC_READ.
    if (access & GENERIC_READ) access |= SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE;
    if (access & GENERIC_EXECUTE)
        access |= SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE |
                  SERVICE_USER_DEFINED_CONTROL;
    return access;
}

QString hivePath(const QString& folder) { return folder + QStringLiteral("/registry.hive"); }

QStringList serviceKeyPath(const QString& name) {
    return {QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SYSTEM"), QStringLiteral("CurrentControlSet"),
            QStringLiteral("Services"), name};
}

// String values are stored as UTF-8 followed by a closing zero byte.
QByteArray textData(const QString& text) { return text.toUtf8() + '\0'; }

// The registration of a service: its key holds an ImagePath (what the
// service manager's unit runs; it is never run from here).
struct Registration {
    QString name;
    // Stays demand start unless the key holds a valid Start value.
    quint32 startType = SERVICE_DEMAND_START;
};

long readRegistration(const QString& folder, const QString& serviceName, Registration* out) {
    // A name holding a slash or a backslash is reported as not installed, before the hive is read.
    if (serviceName.isEmpty() || serviceName.contains(QLatin1Char('\\')) || serviceName.contains(QLatin1Char('/')))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    HiveKey top;
    // The whole hive is read on each call, and a failure code from the read is passed on
    // unchanged.
    const long rc = RegistryHive(hivePath(folder)).read(top);
    if (rc != ERROR_SUCCESS) return rc;
    const HiveKey* key = top.find(serviceKeyPath(serviceName));
    const HiveValue* image = key ? key->value(QStringLiteral("ImagePath")) : nullptr;
    // A key without ImagePath counts as not installed; DeleteService removes only values and
    // leaves the key in place.
    if (!image) return ERROR_SERVICE_DOES_NOT_EXIST;
    // The name comes from the key as stored in the hive, not from the caller's string; OpenService
    // keeps this name in the handle.
    out->name = key->name;
    // Start is used only when it is a four-byte DWORD; any other form keeps the demand-start
    // default.
    if (const HiveValue* start = key->value(QStringLiteral("Start"));
        start && start->type == REG_DWORD && start->data.size() == 4)
        out->startType = qFromLittleEndian<quint32>(start->data.constData());
    return ERROR_SUCCESS;
}

// Asks the running service; false when none answers on its socket.
long askService(const HandleRecord& service, const QByteArray& request, SERVICE_STATUS* status, bool* running) {
    QByteArray answer;
    const ChannelResult result = localChannelRequest(serviceChannelName(service.serviceName, service.folder),
                                                     request, answerTimeoutMs.load(), &answer);
    *running = result != ChannelResult::NoListener;
    if (result == ChannelResult::NoListener) return ERROR_SERVICE_NOT_ACTIVE;
    if (result == ChannelResult::NoAnswer) return ERROR_SERVICE_REQUEST_TIMEOUT;
    // The listener answers either "state <state> <accepted>" or "error <code>"; for example "error
    // 87" returns 87.
    const QList<QByteArray> words = answer.split(' ');
    bool ok1 = false, ok2 = false;
    if (words.size() == 3 && words[0] == "state") {
        const quint32 state = words[1].toUInt(&ok1);
        const quint32 accepted = words[2].toUInt(&ok2);
        if (ok1 && ok2 && state >= SERVICE_STOPPED && state <= SERVICE_PAUSED) {
            if (status) *status = {state, accepted};
            return ERROR_SUCCESS;
        }
    }
    if (words.size() == 2 && words[0] == "error") {
        const long code = words[1].toLong(&ok1);
        // Only a positive code counts; "error 0" or an unreadable number falls through to a
        // timeout.
        if (ok1 && code > 0) return code;
    }
    return ERROR_SERVICE_REQUEST_TIMEOUT;  // an answer we cannot read is as good as none
}

// "start" or "restart" of the unit; its new process reads as start pending
// until it answers.
long startUnit(const QString& verb, const QString& unit, ServiceStartMarker& marker) {
    const ServiceManagerOutcome started = runServiceManager({verb, unit}, answerTimeoutMs.load());
    if (started.error != ERROR_SUCCESS) return started.error;
    // MainPID is asked only to fill the marker. A failure here does not fail the start, but until
    // the service answers, status reads as stopped rather than start pending.
    const ServiceManagerOutcome pid = runServiceManager(
        {QStringLiteral("show"), QStringLiteral("--property=MainPID"), QStringLiteral("--value"), unit},
        answerTimeoutMs.load());
    bool ok = false;
    const qint64 mainPid = pid.output.toLongLong(&ok);
    // The marker keeps the pid together with its start time, so a later process that reuses the
    // pid does not read as pending.
    if (pid.error == ERROR_SUCCESS && ok && mainPid > 0) marker.record(mainPid);
    return ERROR_SUCCESS;
}

}  // namespace

// Zero and negative values become 1 ms.
void setServiceAnswerTimeout(int milliseconds) { answerTimeoutMs = std::max(1, milliseconds); }
int serviceAnswerTimeout() { return answerTimeoutMs.load(); }

// The listener builds its channel name with this same function, so clients and service meet at one
// name for each service and program folder.
QString serviceChannelName(const QString& serviceName, const QString& programFolder) {
    return localChannelName(QStringLiteral("tavrel-svc"), serviceName, programFolder);
}

long OpenSCManager(quint32 desiredAccess, SC_HANDLE* manager) {
    if (!manager) return ERROR_INVALID_PARAMETER;
    *manager = addHandle({true, resolveProgramFolder(), QString(), desiredAccess});
    return ERROR_SUCCESS;
}

long OpenService(SC_HANDLE manager, const QString& serviceName, quint32 desiredAccess, SC_HANDLE* service) {
    if (!service) return ERROR_INVALID_PARAMETER;
    *service = 0;
    const auto owner = findHandle(manager, true);
    if (!owner) return ERROR_INVALID_HANDLE;
    Registration registration;
    const long rc = readRegistration(owner->folder, serviceName, &registration);
    if (rc != ERROR_SUCCESS) return rc;
    *service = addHandle({false, owner->folder, registration.name, mapServiceAccess(desiredAccess)});
    return ERROR_SUCCESS;
}

long CloseServiceHandle(SC_HANDLE handle) {
    const std::lock_guard lock(handlesMutex);
    // Either kind of handle is erased; closing the same handle twice gives ERROR_INVALID_HANDLE
    // the second time.
    return handles.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

long CreateService(SC_HANDLE manager, const QString& serviceName, const QString& displayName,
                   quint32 desiredAccess, quint32 startType, const QString& imagePath, SC_HANDLE* service) {
    if (!service) return ERROR_INVALID_PARAMETER;
    *service = 0;
    const auto owner = findHandle(manager, true);
    if (!owner) return ERROR_INVALID_HANDLE;
    if (!(owner->access & SC_MANAGER_CREATE_SERVICE)) return ERROR_ACCESS_DENIED;
    // Start types above SERVICE_DISABLED and image paths made only of blanks are refused.
    if (serviceName.isEmpty() || serviceName.contains(QLatin1Char('\\')) || serviceName.contains(QLatin1Char('/')) ||
        imagePath.trimmed().isEmpty() || startType > SERVICE_DISABLED)
        return ERROR_INVALID_PARAMETER;
    const long rc = RegistryHive(hivePath(owner->folder)).update([&](HiveKey& top, bool& changed) -> long {
        HiveKey* key = &top;
        // childOrNew makes any missing level, so the first service also creates the path down to
        // Services.
        for (const QString& part : serviceKeyPath(serviceName)) key = &key->childOrNew(part);
        // An ImagePath value marks an installed service. A key that DeleteService emptied has
        // none, so it is filled again.
        if (key->value(QStringLiteral("ImagePath"))) return ERROR_SERVICE_EXISTS;
        QByteArray start(4, '\0');
        // Little-endian, as readRegistration decodes it.
        qToLittleEndian<quint32>(startType, start.data());
        key->values.append({QStringLiteral("ImagePath"), REG_EXPAND_SZ, textData(imagePath)});
        key->values.append({QStringLiteral("DisplayName"), REG_SZ, textData(displayName)});
        key->values.append({QStringLiteral("Start"), REG_DWORD, start});
        changed = true;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    *service = addHandle({false, owner->folder, serviceName, mapServiceAccess(desiredAccess)});
    return ERROR_SUCCESS;
}

long DeleteService(SC_HANDLE service) {
    const auto record = findHandle(service, false);
    if (!record) return ERROR_INVALID_HANDLE;
    // DELETE_ACCESS is not part of either generic expansion, so it must be asked for directly.
    if (!(record->access & DELETE_ACCESS)) return ERROR_ACCESS_DENIED;
    return RegistryHive(hivePath(record->folder)).update([&](HiveKey& top, bool& changed) -> long {
        HiveKey* key = top.find(serviceKeyPath(record->serviceName));
        if (!key || !key->value(QStringLiteral("ImagePath"))) return ERROR_SERVICE_DOES_NOT_EXIST;
        // Only these three values go; the key stays, and readRegistration then reports the service
        // as not installed.
        for (const char* name : {"ImagePath", "DisplayName", "Start"}) key->removeValue(QString::fromLatin1(name));
        changed = true;
        return ERROR_SUCCESS;
    });
}

long QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
    const auto record = findHandle(service, false);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!(record->access & SERVICE_QUERY_STATUS)) return ERROR_ACCESS_DENIED;
    if (!status) return ERROR_INVALID_PARAMETER;
    bool running = false;
    // When something listens, its answer (a state or an error) is final; the marker is consulted
    // only when nothing listens.
    const long rc = askService(*record, "query", status, &running);
    if (running) return rc;
    const ServiceStartMarker marker(serviceChannelName(record->serviceName, record->folder));
    *status = {marker.pending() ? SERVICE_START_PENDING : SERVICE_STOPPED, 0};
    return ERROR_SUCCESS;
}

long StartService(SC_HANDLE service) {
    const auto record = findHandle(service, false);
    if (!record) return ERROR_INVALID_HANDLE;
    if (!(record->access & SERVICE_START)) return ERROR_ACCESS_DENIED;
    Registration registration;
    if (const long rc = readRegistration(record->folder, record->serviceName, &registration); rc != ERROR_SUCCESS)
        return rc;
    if (registration.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;

    const QString channel = serviceChannelName(record->serviceName, record->folder);
    ServiceStartMarker marker(channel);
    // A live marker means the unit's process was started but does not listen yet.
    if (marker.pending()) return ERROR_SERVICE_ALREADY_RUNNING;
    // A service that runs but cannot be reached (a member renamed its
    // runtime folder) still marks its folder: no second one is started.
    if (FolderMark::isHeld(record->folder, record->serviceName.toUtf8())) return ERROR_SERVICE_ALREADY_RUNNING;
    QByteArray ignored;
    // Any result other than NoListener, a timeout included, means something already holds the
    // channel.
    if (localChannelRequest(channel, "query", answerTimeoutMs.load(), &ignored) != ChannelResult::NoListener)
        return ERROR_SERVICE_ALREADY_RUNNING;

    return startUnit(QStringLiteral("start"), serviceUnitName(registration.name), marker);
}

long RestartService(SC_HANDLE service) {
    const auto record = findHandle(service, false);
    if (!record) return ERROR_INVALID_HANDLE;
    // A restart needs both the start and the stop right.
    if ((record->access & (SERVICE_START | SERVICE_STOP)) != (SERVICE_START | SERVICE_STOP)) return ERROR_ACCESS_DENIED;
    Registration registration;
    if (const long rc = readRegistration(record->folder, record->serviceName, &registration); rc != ERROR_SUCCESS)
        return rc;
    if (registration.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
    ServiceStartMarker marker(serviceChannelName(record->serviceName, record->folder));
    // No running check here, so the unit is restarted whether or not the service runs; the new
    // process is marked as start pending.
    return startUnit(QStringLiteral("restart"), serviceUnitName(registration.name), marker);
}

long ControlService(SC_HANDLE service, quint32 control, SERVICE_STATUS* status) {
    const auto record = findHandle(service, false);
    if (!record) return ERROR_INVALID_HANDLE;
    quint32 needed = 0;
    // Stop, interrogate, user codes 128 to 255, and codes 2 and 3 each need their own right; every
    // other code is refused before any right is tested.
    if (control == SERVICE_CONTROL_STOP) needed = SERVICE_STOP;
    else if (control == SERVICE_CONTROL_INTERROGATE) needed = SERVICE_INTERROGATE;
    else if (control >= 128 && control <= 255) needed = SERVICE_USER_DEFINED_CONTROL;
    else if (control >= 2 && control <= 3) needed = SERVICE_PAUSE_CONTINUE;
    else return ERROR_INVALID_PARAMETER;
    if (!(record->access & needed)) return ERROR_ACCESS_DENIED;
    bool running = false;
    SERVICE_STATUS answered;
    // A stop only queries the service's state, so that the unit can be stopped through the service
    // manager; every other control is forwarded over the socket.
    const long rc = control == SERVICE_CONTROL_STOP
                        ? askService(*record, "query", &answered, &running)
                        : askService(*record, "control " + QByteArray::number(control), &answered, &running);
    if (running && rc == ERROR_SUCCESS && control == SERVICE_CONTROL_STOP) {
        // A service that is still starting or already stopping takes no stop.
        if (answered.dwCurrentState == SERVICE_START_PENDING || answered.dwCurrentState == SERVICE_STOP_PENDING)
            return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        // A service stopped over its socket would stay down for good: the
        // service manager never starts a unit again that ended cleanly.
        const ServiceManagerOutcome stopped =
            runServiceManager({QStringLiteral("stop"), serviceUnitName(record->serviceName)}, answerTimeoutMs.load());
        if (stopped.error != ERROR_SUCCESS) return stopped.error;
        // Reports stop pending at once, without waiting for the process to end.
        if (status) *status = {SERVICE_STOP_PENDING, 0};
        return ERROR_SUCCESS;
    }
    if (!running) {
        const ServiceStartMarker marker(serviceChannelName(record->serviceName, record->folder));
        const bool pending = marker.pending();
        if (status) *status = {pending ? SERVICE_START_PENDING : SERVICE_STOPPED, 0};
        // With nothing listening, a pending start makes the control fail as not acceptable yet,
        // and a service that is absent reads as not active.
        return pending ? ERROR_SERVICE_CANNOT_ACCEPT_CTRL : ERROR_SERVICE_NOT_ACTIVE;
    }
    // For controls forwarded over the socket, the service's own state or its error is passed on.
    if (rc == ERROR_SUCCESS && status) *status = answered;
    return rc;
}

// Appends the code to the words, so an unknown 1234 becomes "system error (1234)".
QString serviceErrorText(long error) {
    QString words;
    switch (error) {
        case ERROR_SUCCESS: words = QStringLiteral("no error"); break;
        case ERROR_FILE_NOT_FOUND: words = QStringLiteral("the file cannot be found"); break;
        case ERROR_ACCESS_DENIED: words = QStringLiteral("access is denied"); break;
        case ERROR_INVALID_HANDLE: words = QStringLiteral("the handle is invalid"); break;
        case ERROR_NOT_SUPPORTED: words = QStringLiteral("no service manager (systemd) runs on this computer"); break;
        case ERROR_INVALID_PARAMETER: words = QStringLiteral("a parameter is wrong"); break;
        case ERROR_INVALID_SERVICE_CONTROL: words = QStringLiteral("the service does not accept that control"); break;
        case ERROR_SERVICE_REQUEST_TIMEOUT: words = QStringLiteral("the service did not answer in time"); break;
        case ERROR_SERVICE_ALREADY_RUNNING: words = QStringLiteral("the service is running already"); break;
        case ERROR_SERVICE_DISABLED: words = QStringLiteral("the service is disabled or the service manager refused"); break;
        case ERROR_SERVICE_DOES_NOT_EXIST: words = QStringLiteral("the service is not installed"); break;
        case ERROR_SERVICE_CANNOT_ACCEPT_CTRL: words = QStringLiteral("the service cannot take controls now"); break;
        case ERROR_SERVICE_NOT_ACTIVE: words = QStringLiteral("the service is not running"); break;
        case ERROR_SERVICE_EXISTS: words = QStringLiteral("the service is installed already"); break;
        default: words = QStringLiteral("system error"); break;
    }
    return words + QStringLiteral(" (%1)").arg(error);
}

}  // namespace platform
