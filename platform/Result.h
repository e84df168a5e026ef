#pragma once
// What a step that can fail hands back: its value, or the failure with its
// number and its words. A failure a caller can expect
// (a row the database did not take, a file that cannot be read) is a value
// the caller decides on, never an exception to catch nor a flag beside an
// out-parameter; a state that cannot occur is still an internal error.
#include "platform/Error.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace platform {

class Failure {
public:
    Failure(long number, QString description) : number_(number), description_(std::move(description)) {}

    long number() const { return number_; }
    const QString& description() const { return description_; }

    // "(TVS1003) 3265: Item cannot be found in the collection": the message
    // code, the number, ": " and the description, the one shape of every
    // numbered report.
    QString report(const QString& messageCode) const { return numberedReport(messageCode, number_, description_); }

    // A fault of the task database as a whole (locked, full, damaged, its
    // connection lost), not of the row or file the step worked on: said once
    // where it is met, and waited out rather than paused for.
    bool databaseFault() const { return databaseFault_; }
    Failure& asDatabaseFault() {
        databaseFault_ = true;
        return *this;
    }

    // The text the step wrote to the event log for it; empty when it wrote
    // none (a fault of the database is said once, elsewhere). Its callers
    // say nothing more of it.
    const QString& said() const { return said_; }
    Failure& saidAs(QString text) {
        said_ = std::move(text);
        return *this;
    }

    // What a caller passes on (a pause's reason, a note): what was said, or
    // the description where nothing was.
    const QString& explanation() const { return said_.isEmpty() ? description_ : said_; }

private:
    long number_;
    QString description_;
    QString said_;
    bool databaseFault_ = false;
};

// A value of T, or the Failure that kept the step from making it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// A step that makes nothing: done, or its Failure.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

using Done = Result<void>;

}  // namespace platform
