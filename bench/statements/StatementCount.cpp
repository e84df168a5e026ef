/* Counts the statements a program runs on its task database, from outside it:
 * loaded into the program with LD_PRELOAD, it stands between the program (and
 * Qt's SQL drivers) and the SQLite and PostgreSQL client libraries, so that
 * the same count is taken of any build, the one measured and an older one
 * alike, and the program itself carries nothing for it.
 *
 *   BENCH_STATEMENT_COUNT=FILE  the count: a 64-bit number at the file's
 *       start, raised at every statement the program runs (the file is
 *       mapped shared, so it may be read at any time, while the program runs)
 *   BENCH_STATEMENT_SQL=FILE    each statement's text, a line each, appended
 *       (for a look at which statements a run repeats); a "%p" in FILE is
 *       the process id, so that each start of the program has a file of its own
 *
 * A statement is one run of it: an SQLite statement's first step after it was
 * prepared, reset or ran to its end; a query sent to PostgreSQL (Qt sends
 * "PREPARE", "EXECUTE", "BEGIN" and "COMMIT" as queries, so each is one). */
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;
}
using PGconn = pg_conn;
using PGresult = pg_result;

namespace {

uint64_t* counter;
int sqlText = -1;
pthread_mutex_t sqlTextLock = PTHREAD_MUTEX_INITIALIZER;
// A client library's call of its own entry points is not a statement more.
thread_local int depth;

__attribute__((constructor)) void openCount() {
    const char* path = getenv("BENCH_STATEMENT_COUNT");
    if (path && *path) {
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ftruncate(fd, sizeof(uint64_t)) == 0) {
            void* map = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) counter = static_cast<uint64_t*>(map);
        }
        if (fd >= 0) close(fd);
    }
    const char* text = getenv("BENCH_STATEMENT_SQL");
    if (!text || !*text) return;
    char file[4096];
    size_t used = 0;
    for (const char* c = text; *c && used + 24 < sizeof file; ++c) {
        if (c[0] == '%' && c[1] == 'p') {
            used += size_t(snprintf(file + used, sizeof file - used, "%ld", long(getpid())));
            ++c;
        } else {
            file[used++] = *c;
        }
    }
    file[used] = 0;
    sqlText = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void counted(const char* sql) {
    if (counter) __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
    if (sqlText < 0 || !sql) return;
    size_t length = strlen(sql);
    char* line = static_cast<char*>(malloc(length + 1));
    if (!line) return;
    for (size_t i = 0; i < length; ++i) line[i] = sql[i] == '\n' || sql[i] == '\r' ? ' ' : sql[i];
    line[length] = '\n';
    pthread_mutex_lock(&sqlTextLock);
    [[maybe_unused]] const ssize_t written = write(sqlText, line, length + 1);
    pthread_mutex_unlock(&sqlTextLock);
    free(line);
}

// The library's own entry point: the next one after this library, or the
// library's where a plugin loaded it in a scope of its own.
void* next(const char* name, const char* library) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f) return f;
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : NULL;
}

const char* const kSqlite = "libsqlite3.so.0";
const char* const kPq = "libpq.so.5";

template <typename F>
F entry(const char* name, const char* library) {
    F f = reinterpret_cast<F>(next(name, library));
    if (!f) abort();
    return f;
}

}  // namespace

extern "C" {

int sqlite3_step(sqlite3_stmt* stmt) {
    static const auto step = entry<int (*)(sqlite3_stmt*)>("sqlite3_step", kSqlite);
    static const auto busy = entry<int (*)(sqlite3_stmt*)>("sqlite3_stmt_busy", kSqlite);
    static const auto sql = entry<const char* (*)(sqlite3_stmt*)>("sqlite3_sql", kSqlite);
    if (depth == 0 && !busy(stmt)) counted(sql(stmt));
    ++depth;
    const int rc = step(stmt);
    --depth;
    return rc;
}

// PostgreSQL: every way a query is sent, counted once at the outermost call.
#define PQ_SEND(ret, name, params, args, query)                  \
    ret name params {                                            \
        static const auto real = entry<ret(*) params>(#name, kPq); \
        if (depth == 0) counted(query);                          \
        ++depth;                                                 \
        ret result = real args;                                  \
        --depth;                                                 \
        return result;                                           \
    }

PQ_SEND(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query), query)
PQ_SEND(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query), query)
PQ_SEND(PGresult*, PQexecParams,
        (PGconn * conn, const char* command, int nParams, const unsigned int* paramTypes, const char* const* paramValues,
         const int* paramLengths, const int* paramFormats, int resultFormat),
        (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat), command)
PQ_SEND(int, PQsendQueryParams,
        (PGconn * conn, const char* command, int nParams, const unsigned int* paramTypes, const char* const* paramValues,
         const int* paramLengths, const int* paramFormats, int resultFormat),
        (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat), command)
PQ_SEND(PGresult*, PQprepare,
        (PGconn * conn, const char* stmtName, const char* query, int nParams, const unsigned int* paramTypes),
        (conn, stmtName, query, nParams, paramTypes), query)
PQ_SEND(int, PQsendPrepare,
        (PGconn * conn, const char* stmtName, const char* query, int nParams, const unsigned int* paramTypes),
        (conn, stmtName, query, nParams, paramTypes), query)
PQ_SEND(PGresult*, PQexecPrepared,
        (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
         const int* paramFormats, int resultFormat),
        (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat), stmtName)
PQ_SEND(int, PQsendQueryPrepared,
        (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
         const int* paramFormats, int resultFormat),
        (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat), stmtName)

}  // extern "C"
