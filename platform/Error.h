#pragma once
// Errors carry a number and a description, the way every procedure of both
// programs reports them ("(CODE) " + number + ": " + description).
#include <QString>
#include <exception>
#include <stdexcept>

namespace platform {

// A negative number (the database layer's 0x8004xxxx) as the eight
// hexadecimal digits the reports show.
inline QString hexNumber(long number) { return QString::number(static_cast<quint32>(number), 16).toUpper(); }

// How a report shows its number: as it is, in hexadecimal digits (the
// database layer's own messages), or in them when it is negative.
enum class NumberShown { Decimal, Hex, HexWhenNegative };

// "(TVS1008) 7: Out of memory": the one shape of every error a procedure
// logs or shows, its message code, the number, ": " and the description.
inline QString numberedReport(const QString& messageCode, long number, const QString& description,
                              NumberShown shown = NumberShown::Decimal) {
    const bool hex = shown == NumberShown::Hex || (shown == NumberShown::HexWhenNegative && number < 0);
    return messageCode + (hex ? hexNumber(number) : QString::number(number)) + QStringLiteral(": ") + description;
}

class Error : public std::runtime_error {
public:
    Error(long number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

    long number() const { return number_; }
    const QString& description() const { return description_; }

    // "(TVS1003) 5: Invalid procedure call"
    QString report(const QString& messageCode) const { return numberedReport(messageCode, number_, description_); }

private:
    long number_;
    QString description_;
};

// Numbers of the run-time errors the programs raise themselves, each with the
// description it is known by. Every number a procedure raises or reports is
// named here, so a reader of the event log finds where it comes from.
namespace errnum {
inline constexpr long InvalidProcedureCall = 5;    // "Invalid procedure call or argument"
inline constexpr long Overflow = 6;                // "Overflow"
inline constexpr long OutOfMemory = 7;             // "Out of memory"
inline constexpr long SubscriptOutOfRange = 9;     // "Subscript out of range"
inline constexpr long DivisionByZero = 11;         // "Division by zero"
inline constexpr long TypeMismatch = 13;           // "Type mismatch"
inline constexpr long InternalError = 51;          // what a failure that carries no number counts as
inline constexpr long BadFileNameOrNumber = 52;    // "Bad file name or number"
inline constexpr long FileNotFound = 53;           // "File not found"
inline constexpr long DeviceIoError = 57;          // "Device I/O error"
inline constexpr long DiskFull = 61;               // "Disk full"
inline constexpr long InputPastEndOfFile = 62;     // "Input past end of file"
inline constexpr long PermissionDenied = 70;       // "Permission denied"
inline constexpr long PathFileAccessError = 75;    // "Path/File access error"
inline constexpr long PathNotFound = 76;           // "Path not found"
inline constexpr long ObjectNotSet = 91;           // "Object variable or With block variable not set"
inline constexpr long InvalidUseOfNull = 94;       // "Invalid use of Null"
inline constexpr long InvalidFileFormat = 321;     // "Invalid file format"
inline constexpr long InvalidPropertyValue = 380;  // "Invalid property value"
inline constexpr long CannotCreateObject = 429;    // "ActiveX component can't create object"
inline constexpr long NotSupportedByObject = 438;  // "Object doesn't support this property or method"
inline constexpr long AutomationError = 440;       // "Automation error"
// The programs' own: a task database this program must not use.
inline constexpr long OstraneDatabase = 1001;        // the database belongs to the Ostrane product
inline constexpr long DatabaseNeedsUpdating = 1002;  // of an earlier release the service cannot bring up to date
// The database layer's numbers, 3265 "Item cannot be found in the collection"
// among them, are named in AdoErrors.h.
}  // namespace errnum

// The report of a failure that carries no number of its own: its message
// code, 51 and its description ("(TVS1003) 51: Internal error" for one that
// says nothing at all). The caller turns an exception's what() into text
// itself: some logs read it as UTF-8, others in the local encoding.
inline QString internalErrorReport(const QString& messageCode,
                                   const QString& description = QStringLiteral("Internal error")) {
    return numberedReport(messageCode, errnum::InternalError, description);
}

// What a procedure logs for an error it trapped: its message code, the number
// and the description; an exception that carries no number counts as 51.
inline QString errorReport(const QString& messageCode, const std::exception& e) {
    if (const auto* err = dynamic_cast<const Error*>(&e)) return err->report(messageCode);
    return internalErrorReport(messageCode, QString::fromUtf8(e.what()));
}

}  // namespace platform
