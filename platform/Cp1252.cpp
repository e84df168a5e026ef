/*
 * Converts between Windows-1252 bytes and UTF-16 text, one unit per byte, so the lengths always
 * match. kHigh covers 0x80..0x9F, the only range where the code page differs from Latin-1; every
 * other value passes through unchanged.
 */
#include "platform/Cp1252.h"

namespace platform {

namespace {
// 0x80..0x9F; 0 marks the five bytes the code page leaves undefined, which
// decode to the C1 control of the same value, as Windows does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
}  // namespace

QString fromCp1252(QByteArrayView bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        // Byte 0x80 becomes U+20AC; byte 0x81, undefined, stays U+0081.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        dst[i] = QChar(c);
    }
    return out;
}

QByteArray toCp1252(QStringView text) {
    QByteArray out;
    out.resize(text.size());
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        unsigned char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<unsigned char>(c);
        } else if (c >= 0x80 && c <= 0x9F) {
            if (kHigh[c - 0x80] == 0) b = static_cast<unsigned char>(c);
        } else {
            // Other characters are looked up in kHigh; a miss, such as U+4E00 or a surrogate half,
            // leaves '?'.
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == c) { b = static_cast<unsigned char>(0x80 + k); break; }
            }
        }
        dst[i] = static_cast<char>(b);
    }
    return out;
}

}  // namespace platform
