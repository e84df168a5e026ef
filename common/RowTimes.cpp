#include "common/RowTimes.h"

#include "common/TaskDbTables.h"
#include "platform/AdoRecordset.h"

#include <cstdlib>

namespace common {

namespace {

const QString kUtcFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// The largest difference of two computers' local times: UTC+14 and UTC-12.
constexpr qint64 kWidestZoneSpanSeconds = 26 * 3600;

QString utcColumn(const QString& column) { return column + QStringLiteral("_utc"); }

// A local date-time as stored; invalid for Null.
QDateTime localTime(const QVariant& local) { return local.isNull() ? QDateTime() : local.toDateTime(); }

}  // namespace

QVariant utcColumnValue(const QDateTime& when) {
    if (!when.isValid() || when <= jetZeroDate()) return QVariant();
    // As text: a date-time value is stored as local time by the connection.
    return when.toUTC().toString(kUtcFormat);
}

QDateTime fromUtcColumn(const QVariant& stored) {
    if (stored.isNull()) return QDateTime();
    QDateTime read;
    if (stored.typeId() == QMetaType::QDateTime) {
        // A driver that read the column as a date-time took its fields as
        // they stand: they are UTC's.
        const QDateTime fields = stored.toDateTime();
        read = QDateTime(fields.date(), fields.time(), Qt::UTC);
    } else {
        // Read as UTC at once: as a local time it may fall in the hour a
        // daylight-saving change skips.
        QString text = stored.toString().trimmed();
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        read = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODateWithMs);
    }
    return read;
}

QDateTime storedInstant(const QVariant& local, const QVariant& utc) {
    const QDateTime atLocal = localTime(local);
    const QDateTime atUtc = fromUtcColumn(utc);
    if (!atLocal.isValid() || !atUtc.isValid()) return atLocal;
    return std::llabs(atLocal.secsTo(atUtc)) <= kWidestZoneSpanSeconds ? atUtc : atLocal;
}

void setRowTime(platform::AdoRecordset& rs, const QString& column, const QDateTime& when) {
    rs.setValue(column, when);
    const QString companion = utcColumn(column);
    if (rs.hasField(companion)) rs.setValue(companion, utcColumnValue(when));
}

QDateTime rowTime(const platform::AdoRecordset& rs, const QString& column) {
    const QString companion = utcColumn(column);
    return storedInstant(rs.value(column), rs.hasField(companion) ? rs.value(companion) : QVariant());
}

QDateTime fileRowDue(const platform::AdoRecordset& files) {
    const QVariant local = files.value(QStringLiteral("next_action"));
    if (local.isNull() || !(local.toDateTime() > jetZeroDate())) return QDateTime();
    return rowTime(files, QStringLiteral("next_action"));
}

QString fileRowDueProblem(const platform::AdoRecordset& files) {
    const QVariant stored = files.value(QStringLiteral("next_action"));
    if (stored.isNull()) return QStringLiteral("is Null");
    if (!stored.toDateTime().isValid())
        return QStringLiteral("holds \"%1\", which is no date").arg(stored.toString().left(40));
    return QString();
}

}  // namespace common
