/*
 * Two helpers walk the task settings' column list with small visitors. One turns every flag into
 * the service's kFlagSet or kFlagClear, and the other finds a column's name from the address of
 * the field it fills.
 */
#include "common/TaskSettings.h"

namespace common {

namespace {

// Finds the column whose field stands at a given address in the settings.
class FindColumn {
public:
    // Text and LongText names arrive through their implicit conversion to const char*.
    explicit FindColumn(const void* field) : field_(field) {}
    template <class T, class... Rule>
    void operator()(const char* column, const T& field, const Rule&...) {
        // Matching is by address, so only the field the caller pointed into can match.
        if (static_cast<const void*>(&field) == field_) found_ = QString::fromLatin1(column);
    }
    QString found() const { return found_; }

private:
    const void* field_;
    QString found_;
};

// Sets every flag to kFlagSet or kFlagClear.
struct HoldFlag {
    template <class T, class... Rule>
    void operator()(const char*, T&, const Rule&...) const {}
    // For example, a stored 1 becomes -1, 0 stays 0, and -1 stays -1.
    void operator()(const char*, qint16& flag, column::Flag) const { flag = flag != 0 ? kFlagSet : kFlagClear; }
    void operator()(const char* column, qint16& flag, column::StageFlag) const {
        (*this)(column, flag, column::Flag{});
    }
};

}  // namespace

// The settings are taken by value, so the caller's copy is not changed.
TaskSettings serviceFlags(TaskSettings settings) {
    taskSettingColumns(settings, HoldFlag{});
    return settings;
}

QString stageCommandColumn(TaskStageId id) {
    // Only the address of the stage's command matters, so a default value serves; for example,
    // PreSearch finds "pre_search_command".
    const TaskSettings settings;
    FindColumn find(&settings.stage(id).command);
    taskSettingColumns(settings, find);
    return find.found();
}

}  // namespace common
