/*
 * Implements the settings store on a registry hive through RegOp. Each read or write builds a
 * fresh RegOp and points it at the section's key under HKEY_LOCAL_MACHINE, so no handle or value
 * is kept between calls. settingsStoreProblem checks the hive directly, and the two conversions
 * narrow stored values into fixed-size integers.
 */
#include "common/Settings.h"

#include "platform/Error.h"
#include "platform/RegistryHive.h"

#include <limits>

namespace common {

namespace {
// Both root and key must be set before any use; the section is appended as it is, so section
// "Paths" gives "...SorvexTavrelService\Paths".
void pointAt(RegOp& reg, const QString& section) {
    reg.Root(platform::HKEY_LOCAL_MACHINE);
    reg.Key(SettingsKey + section);
}
}  // namespace

RegValueTable modGlobal_GetAllSettings(const QString&, const QString& section) {
    RegOp reg;
    pointAt(reg, section);
    return reg.AllValues();
}

QVariant modGlobal_GetSetting(const QString&, const QString& section, const QString& valueName) {
    RegOp reg;
    pointAt(reg, section);
    return reg.Value(valueName);
}

bool modGlobal_SaveSetting(const QString&, const QString& section, const QString& valueName, const QVariant& value) {
    RegOp reg;
    pointAt(reg, section);
    return reg.Value(valueName, value);
}

QString settingsStoreProblem(bool writing) {
    platform::RegistryHive hive;
    platform::HiveKey top;
    if (hive.read(top) != platform::ERROR_SUCCESS) return hive.lastProblem();
    // A read-only check ends once the hive has been read without error.
    if (!writing) return QString();
    // The same lock, read and save as a change takes; the hive is written
    // back as it is.
    const long rc = hive.update([](platform::HiveKey&, bool& changed) {
        // Marking the update changed forces a write-back, so a hive that reads but cannot be
        // written is still reported.
        changed = true;
        return platform::ERROR_SUCCESS;
    });
    return rc == platform::ERROR_SUCCESS ? QString() : hive.lastProblem();
}

qint32 settingToLong(const QVariant& value) { return regValueToLong(value); }

qint16 settingToInteger(const QVariant& value) {
    const qint32 n = regValueToLong(value);
    // Narrows the 32-bit result: 40000 passes settingToLong but throws Overflow here, while -32768
    // and 32767 still fit.
    if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        throw platform::Error(platform::errnum::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(n);
}

}  // namespace common
