/*
 * Holds the whole result of one query in memory and lets the caller walk it, read fields by name
 * or position, and change, add or delete rows of one table. openQuery, or openTable, which builds
 * a SELECT over one table, reads every row through load. position_ indexes rows_, and rows_.size()
 * stands for EOF. Edits go through buffer_: setValue or addNew fill it, and update writes only the
 * columns marked in changed_, matching rows by the key column, then copies the buffer into rows_.
 * Moving is refused while an edit is pending.
 */
#include "platform/AdoRecordset.h"

#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// Table names go into statements unquoted, so only letters, digits and underscores, not starting
// with a digit, pass: "Tasks_2" does, "my table" does not.
bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Doubles each inner double quote and wraps the whole, so a column named a"b becomes "a""b" and
// any column name can stand in SQL text.
QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

Error readOnlyError() {
    return Error(adoerr::ReadOnly, QStringLiteral("The recordset is read-only: it was not opened on one table"));
}

// The value of a Find criterion: 'text' (quote doubled inside), #date# or a number.
QVariant criterionValue(const QString& text, const QString& criterion) {
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        QString inner = text.mid(1, text.size() - 2);
        return inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (text.size() >= 2 && text.startsWith(QLatin1Char('#')) && text.endsWith(QLatin1Char('#'))) {
        const QDateTime dt = QDateTime::fromString(text.mid(1, text.size() - 2), Qt::ISODate);
        if (dt.isValid()) return dt;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok) return number;
    throw Error(adoerr::InvalidArgument, QStringLiteral("Invalid Find criterion: %1").arg(criterion));
}

// A Null field never matches. Numbers compare as doubles, so a field holding "42" or 42 matches
// 42. Dates compare exactly; anything else compares as text, ignoring case.
bool matches(const QVariant& field, const QVariant& wanted) {
    if (field.isNull()) return false;
    if (wanted.typeId() == QMetaType::Double) {
        bool ok = false;
        const double v = field.toDouble(&ok);
        return ok && v == wanted.toDouble();
    }
    if (wanted.typeId() == QMetaType::QDateTime) return field.toDateTime() == wanted.toDateTime();
    return field.toString().compare(wanted.toString(), Qt::CaseInsensitive) == 0;
}

}  // namespace

void AdoRecordset::openTable(AdoConnection& connection, const QString& table) {
    openTable(connection, table, {});
}

// readLimits maps lower-case column names to a length. Example: {"notes": 200} reads Notes as
// substr("Notes", 1, 200) AS "Notes", so the cached value is cut to 200 characters while the
// column keeps its name.
void AdoRecordset::openTable(AdoConnection& connection, const QString& table, const QHash<QString, int>& readLimits) {
    if (!isPlainIdentifier(table))
        throw Error(adoerr::InvalidArgument, QStringLiteral("Invalid table name: %1").arg(table));
    QString columns = QStringLiteral("*");
    if (!readLimits.isEmpty()) {
        // The table's columns as it has them, in its order.
        QStringList names;
        // WHERE 1 = 0 returns no rows, so only the column names are read.
        connection.readRows(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0"), {}, timeout_,
                            [&](QSqlQuery& q) {
                                const QSqlRecord record = q.record();
                                for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
                            });
        QStringList list;
        for (const QString& name : names) {
            const int limit = readLimits.value(name.toLower(), 0);
            list << (limit > 0 ? QStringLiteral("substr(%1, 1, %2) AS %1").arg(quoted(name)).arg(limit) : quoted(name));
        }
        // A table that reports no columns keeps "*".
        if (!list.isEmpty()) columns = list.join(QStringLiteral(", "));
    }
    // In key order, as a table opened by its primary index reads.
    const QString key = connection.tableShape(table).primaryKey;
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table;
    if (!key.isEmpty()) sql += QStringLiteral(" ORDER BY ") + quoted(key);
    // Passing the table as updateTable makes the recordset writable. source_ is set afterwards
    // because openQuery sets it to the SQL text.
    openQuery(connection, sql, {}, table);
    source_ = table;
}

void AdoRecordset::openQuery(AdoConnection& connection, const QString& sql, const QVariantList& params,
                             const QString& updateTable, int timeoutSeconds) {
    // Starts closed, so nothing from an earlier query survives. Any throw below runs close again,
    // leaving the recordset closed rather than half-open.
    close();
    if (!updateTable.isEmpty() && !isPlainIdentifier(updateTable))
        throw Error(adoerr::InvalidArgument, QStringLiteral("Invalid table name: %1").arg(updateTable));
    AdoConnection* c = &connection;
    sql_ = sql;
    params_ = params;
    timeout_ = timeoutSeconds;
    connection_ = c;
    try {
        load();
        if (!updateTable.isEmpty()) {
            const AdoConnection::TableShape& shape = c->tableShape(updateTable);
            // Columns the table shape does not list, such as computed ones, count as nullable.
            for (int i = 0; i < names_.size(); ++i) nullable_[i] = shape.nullable.value(names_[i].toLower(), true);
            keyColumn_ = shape.primaryKey;
            // Without a primary key, the first column read serves as the key for updates and
            // deletes. Either way the query must return it, since rows are matched by it.
            if (keyColumn_.isEmpty() && !names_.isEmpty()) keyColumn_ = names_.first();
            if (!hasField(keyColumn_))
                throw Error(adoerr::InvalidArgument,
                            QStringLiteral("The query must read the key column %1 to update %2")
                                .arg(keyColumn_, updateTable));
            table_ = updateTable;
        }
    } catch (...) {
        close();
        throw;
    }
    source_ = sql;
}

void AdoRecordset::close() {
    connection_ = nullptr;
    source_.clear();
    table_.clear();
    keyColumn_.clear();
    names_.clear();
    index_.clear();
    nullable_.clear();
    rows_.clear();
    position_ = 0;
    editMode_ = EditMode::None;
    buffer_.clear();
    changed_.clear();
}

// Builds into locals and moves them in only after readRows returns, so a failing read leaves the
// earlier rows and names in place. Names are indexed in lower case; two columns that differ only
// in case share one entry, and the later one wins.
void AdoRecordset::load() {
    QStringList names;
    QHash<QString, int> index;
    QList<QVariantList> rows;
    connection_->readRows(sql_, params_, timeout_, [&](QSqlQuery& q) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            names.append(record.fieldName(i));
            index.insert(record.fieldName(i).toLower(), i);
        }
        while (q.next()) {
            QVariantList row;
            row.reserve(names.size());
            for (int i = 0; i < names.size(); ++i) row.append(connection_->fromDatabase(q.value(i)));
            rows.append(std::move(row));
        }
    });
    names_ = std::move(names);
    index_ = std::move(index);
    rows_ = std::move(rows);
    // Rebuilt only when the column count changed, so a requery keeps the flags openQuery took from
    // the table shape.
    if (nullable_.size() != names_.size()) nullable_ = QList<bool>(names_.size(), true);
    position_ = 0;
    editMode_ = EditMode::None;
}

QString AdoRecordset::fieldName(int index) const {
    if (index < 0 || index >= names_.size())
        throw Error(adoerr::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                   "name or ordinal."));
    return names_[index];
}

int AdoRecordset::fieldIndex(const QString& name) const {
    // The lookup ignores case, since the keys of index_ are lower case.
    const int i = index_.value(name.toLower(), -1);
    if (i < 0)
        throw Error(adoerr::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                   "name or ordinal. (%1)")
                        .arg(name));
    return i;
}

long AdoRecordset::fieldAttributes(const QString& name) const {
    return nullable_[fieldIndex(name)] ? adFldIsNullable : 0;
}

void AdoRecordset::requireCurrent() const {
    if (!connection_) throw Error(adoerr::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    // While adding, the buffer is the current row, so no position is needed.
    if (editMode_ == EditMode::Add) return;
    if (position_ < 0 || position_ >= rows_.size())
        throw Error(adoerr::NoCurrentRecord,
                    QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

void AdoRecordset::requireNoPendingEdit() const {
    // Moving away would lose the change; the caller stores or cancels it first.
    if (editMode_ != EditMode::None)
        throw Error(adoerr::ErrorsInCommand, QStringLiteral("A change of the current row is pending: call Update or CancelUpdate first"));
}

void AdoRecordset::requireUpdatable() const {
    if (!connection_) throw Error(adoerr::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    if (table_.isEmpty()) throw readOnlyError();
}

QVariant AdoRecordset::value(const QString& name) const { return value(fieldIndex(name)); }

QVariant AdoRecordset::value(int index) const {
    // Called only for its range check, which throws ItemNotFound.
    fieldName(index);
    requireCurrent();
    // During an edit or add the buffer is read, so callers see their own unsaved changes.
    return editMode_ == EditMode::None ? rows_[position_][index] : buffer_[index];
}

void AdoRecordset::setValue(const QString& name, const QVariant& value) {
    const int i = fieldIndex(name);
    requireUpdatable();
    requireCurrent();
    // The first change of a row copies it into the buffer and starts Edit. In Add mode the buffer
    // already exists and is changed in place.
    if (editMode_ == EditMode::None) {
        buffer_ = rows_[position_];
        changed_ = QList<bool>(names_.size(), false);
        editMode_ = EditMode::Edit;
    }
    buffer_[i] = value;
    changed_[i] = true;
}

void AdoRecordset::moveFirst() {
    requireNoPendingEdit();
    position_ = 0;
}

void AdoRecordset::moveNext() {
    requireNoPendingEdit();
    // Stops at rows_.size(), the EOF position; further calls leave it there.
    if (position_ < rows_.size()) ++position_;
}

void AdoRecordset::moveLast() {
    requireNoPendingEdit();
    // On an empty recordset, 0 equals rows_.size(), so the recordset is at EOF.
    position_ = rows_.isEmpty() ? 0 : rows_.size() - 1;
}

void AdoRecordset::addNew() {
    requireUpdatable();
    // A pending change is dropped, not stored. The new buffer starts all Null, and only columns
    // set afterwards are written.
    cancelUpdate();
    buffer_ = QVariantList(names_.size());
    changed_ = QList<bool>(names_.size(), false);
    editMode_ = EditMode::Add;
}

void AdoRecordset::cancelUpdate() {
    editMode_ = EditMode::None;
    buffer_.clear();
    changed_.clear();
}

void AdoRecordset::update() {
    if (editMode_ == EditMode::None) return;
    requireUpdatable();
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < names_.size(); ++i) {
        if (!changed_[i]) continue;
        columns.append(quoted(names_[i]));
        values.append(buffer_[i]);
    }
    const int key = fieldIndex(keyColumn_);
    // Columns never set are left out of the INSERT, so the table gives them its defaults. The
    // cached row is the buffer as set, so values the database fills in show only after requery.
    if (editMode_ == EditMode::Add) {
        if (columns.isEmpty()) throw Error(adoerr::RequiredValueMissing, QStringLiteral("The new row has no values"));
        const QString placeholders = QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(u',');
        store(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, columns.join(u','), placeholders),
              values, Statement::Repeated);
        rows_.append(buffer_);
        position_ = rows_.size() - 1;
    } else if (!columns.isEmpty()) {
        QStringList sets;
        for (const QString& c : columns) sets.append(c + QStringLiteral(" = ?"));
        values.append(rows_[position_][key]);
        const int affected =
            store(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table_, sets.join(u','), quoted(names_[key])),
                  values);
        // Zero rows means the key is no longer in the table. The cache is untouched and the edit
        // stays pending, because cancelUpdate is not reached.
        if (affected == 0)
            throw Error(adoerr::RowNotFound,
                        QStringLiteral("Row cannot be located for updating: %1 = %2 is no longer in %3")
                            .arg(names_[key], rows_[position_][key].toString(), table_));
        rows_[position_] = buffer_;
    }
    cancelUpdate();
}

int AdoRecordset::store(const QString& sql, const QVariantList& values, Statement kind) {
    // Released only after the statement returns; a throwing statement leaves the savepoint
    // unreleased as the exception passes.
    StatementSavepoint savepoint(*connection_, timeout_);
    // The insert of a new row is the same text row after row: kept prepared.
    const int affected = kind == Statement::Repeated ? connection_->executePrepared(sql, values, timeout_)
                                                     : connection_->execute(sql, values, timeout_);
    savepoint.release();
    return affected;
}

// Example: a next key of 2147483648 reports that no key is left after 2147483647.
Error noKeyLeftAfter(qint64 lastKey) {
    return Error(errnum::Overflow, QStringLiteral("Overflow: no 32-bit key is left after %1").arg(lastKey));
}

// Stores the pending new row under the larger of lowest and the largest key read by largestKeySql,
// plus one. Example: lowest 1000 with largest 41 gives 1000; largest 1500 gives 1501; an empty
// table reads Null, counts as 0 and gives 1000. A value set for the key column is ignored.
qint32 AdoRecordset::updateUnderNextKey(const QString& keyColumn, const QString& largestKeySql, qint64 lowest) {
    if (editMode_ != EditMode::Add)
        throw Error(adoerr::NoCurrentRecord, QStringLiteral("The recordset holds no new row to store"));
    requireUpdatable();
    const int key = fieldIndex(keyColumn);
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < names_.size(); ++i) {
        if (!changed_[i] || i == key) continue;
        columns.append(quoted(names_[i]));
        values.append(buffer_[i]);
    }
    // The key column goes last so its computed value follows the placeholders. Example: with Name
    // and Done set, the placeholders are "?,?," and the key expression completes the list; with
    // nothing else set they are empty.
    columns.append(quoted(names_[key]));
    QString placeholders = QStringList(QList<QString>(columns.size() - 1, QStringLiteral("?"))).join(u',');
    if (!placeholders.isEmpty()) placeholders += QLatin1Char(',');
    qint32 storedKey = 0;
    if (connection_->engine() == AdoConnection::Engine::Postgres) {
        // The largest key is read by the insert itself, so no other writer
        // can take the key between the reading and the storing: only inserts
        // running at the same moment meet, and the later one fails as a
        // taken key. One round trip per try.
        values.append(lowest);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3GREATEST(CAST(? AS BIGINT), COALESCE((%4), 0) + 1)) "
                           "RETURNING %5")
                .arg(table_, columns.join(u','), placeholders, largestKeySql, quoted(names_[key]));
        StatementSavepoint savepoint(*connection_, timeout_);
        // The key comes back through RETURNING, so the stored value is the one the insert
        // computed.
        storedKey = connection_->scalarPrepared(sql, values, timeout_).toInt();
        savepoint.release();
    } else {
        // The file engine lets one writer at a time store: reading the
        // largest key first costs nothing there, and a write lock taken by a
        // statement that read first is taken later than it need be.
        const QVariant largest = connection_->scalarPrepared(largestKeySql, {}, timeout_);
        const qint64 next = std::max(lowest, (largest.isNull() ? 0 : largest.toLongLong()) + 1);
        // Checked before anything is stored, so no insert runs when the key would not fit in 32
        // bits.
        if (next > std::numeric_limits<qint32>::max()) throw noKeyLeftAfter(next - 1);
        values.append(qint32(next));
        connection_->executePrepared(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3?)").arg(table_, columns.join(u','), placeholders), values,
            timeout_);
        storedKey = qint32(next);
    }
    // Both paths end alike: the key goes into the buffer, and the row is cached at the end and
    // made current.
    buffer_[key] = storedKey;
    rows_.append(buffer_);
    position_ = rows_.size() - 1;
    cancelUpdate();
    return storedKey;
}

void AdoRecordset::deleteRecord() {
    requireUpdatable();
    // Any pending change is dropped first; the row is then deleted by its key.
    cancelUpdate();
    requireCurrent();
    const int key = fieldIndex(keyColumn_);
    store(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table_, quoted(names_[key])), {rows_[position_][key]});
    // The position stays, so the row after the deleted one becomes current, or EOF when the last
    // row was deleted.
    rows_.removeAt(position_);
}

void AdoRecordset::requery() {
    if (!connection_) throw Error(adoerr::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    // Reloads with the same SQL, parameters and time-out; load puts the position back on the first
    // row.
    cancelUpdate();
    load();
}

// Accepts only "column = value", and a bad criterion is refused before the pending-edit check. The
// search starts at the current row, including it, and moves forward; with no match the recordset
// ends at EOF. Example: "Done = 1" over Done values 0, 1 from position 0 stops at position 1.
void AdoRecordset::find(const QString& criterion) {
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*?)\\s*$"));
    const auto m = re.match(criterion);
    if (!m.hasMatch()) throw Error(adoerr::InvalidArgument, QStringLiteral("Invalid Find criterion: %1").arg(criterion));
    const int column = fieldIndex(m.captured(1));
    const QVariant wanted = criterionValue(m.captured(2), criterion);
    requireNoPendingEdit();
    while (position_ < rows_.size() && !matches(rows_[position_][column], wanted)) ++position_;
}

}  // namespace platform
