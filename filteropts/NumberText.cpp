/*
 * Reads and writes numbers in the form the option strings hold them. Spaces, tabs and newlines are
 * dropped before any reading, so "1 000" reads as 1000. "&H" and "&O" radix forms are tried first,
 * and any other text goes to common::leadingNumber. isNumber and startsWithNumber decide what
 * counts as a number. integer16Of and yesNoOf turn a failed check into a TypeMismatch or Overflow
 * error, and numberText writes a double back in a short upper-case form.
 */
#include "filteropts/NumberText.h"

#include "common/ServerReplies.h"
#include "platform/Error.h"

#include <QRegularExpression>

#include <cmath>

namespace filteropts {

namespace {

// Only space, tab and newline are removed; carriage returns and other whitespace stay.
QString withoutBlanks(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) kept.append(c);
    return kept;
}

// "&H1F" and "&O17": the digits of the base, as far as they go. Values that
// fit 16 bits are taken as a signed 16-bit integer (&HFFFF is -1), wider ones
// as signed 32 bits, as the classic reading does.
std::optional<double> radixNumber(const QString& text) {
    if (text.size() < 2 || text[0] != QLatin1Char('&')) return std::nullopt;
    const QChar kind = text[1].toUpper();
    const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
    if (base == 0) return std::nullopt;
    quint64 value = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        bool ok = false;
        const uint digit = QString(text[i]).toUInt(&ok, base);
        // The first character that is not a digit of the base ends the number, so "&H1FZZ" reads
        // as 31 and a bare "&H" reads as 0.
        if (!ok) break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) return 0.0;  // does not fit: no number
    }
    // Example: "&H10000" is 65536, which is past 16 bits, so it takes the 32-bit branch and stays
    // 65536, while "&HFFFFFFFF" becomes -1.
    if (value <= 0xFFFF) return static_cast<double>(static_cast<qint16>(static_cast<quint16>(value)));
    return static_cast<double>(static_cast<qint32>(static_cast<quint32>(value)));
}

const QRegularExpression& leadingNumberPattern() {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d|\\.\\d)"));
    return re;
}

const QRegularExpression& wholeNumberPattern() {
    static const QRegularExpression re(
        QStringLiteral("^(&[Hh][0-9A-Fa-f]+|&[Oo][0-7]+|[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?)$"));
    return re;
}

}  // namespace

double readNumber(const QString& text) {
    const QString kept = withoutBlanks(text);
    if (const auto radix = radixNumber(kept)) return *radix;
    return common::leadingNumber(kept);
}

bool startsWithNumber(const QString& text) {
    const QString kept = withoutBlanks(text);
    // Only the first three characters are tested, so "&H1xyz" counts as starting with a number and
    // "&HZ" does not.
    if (kept.startsWith(QLatin1Char('&'))) return wholeNumberPattern().match(kept.left(3)).hasMatch();
    return leadingNumberPattern().match(kept).hasMatch();
}

bool isNumber(const QString& text) { return wholeNumberPattern().match(withoutBlanks(text)).hasMatch(); }

std::optional<bool> readYesNo(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    // A number counts as a flag by being non-zero: "0" is false, and "-1" and "0.5" are true.
    if (isNumber(word)) return readNumber(word) != 0;
    return std::nullopt;
}

qint16 integer16Of(const QString& text) {
    if (!isNumber(text)) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
    // std::nearbyint rounds in the current rounding mode, which by default sends halves to even,
    // so "2.5" gives 2 and "3.5" gives 4. The negated range test below also sends a NaN to
    // Overflow.
    const double rounded = std::nearbyint(readNumber(text));
    if (!(rounded >= -32768 && rounded <= 32767))
        throw platform::Error(platform::errnum::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(rounded);
}

bool yesNoOf(const QString& text) {
    const std::optional<bool> value = readYesNo(text);
    if (!value) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
    return *value;
}

QString numberText(double value) {
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15).toUpper();
    // Up to 15 significant digits with an upper-case exponent, and the leading zero is dropped:
    // 0.5 becomes ".5", -0.25 becomes "-.25" and 1e20 becomes "1E+20".
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
    return text;
}

QString normaliseReal(const QString& text) { return numberText(readNumber(text)); }

// This floors rather than truncates, so "-2.5" gives "-3" and "3.7" gives "3".
QString normaliseInteger(const QString& text) { return numberText(std::floor(readNumber(text))); }

}  // namespace filteropts
