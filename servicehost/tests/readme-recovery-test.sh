#!/usr/bin/env bash
# readme-recovery-test.sh SOURCE_DIR
#
# The README's recovery of a damaged SQLite task database ("When the task
# database fails", Damaged), run as written by root on a real account that
# stands in for the service's user: a task database of the shipped tables,
# with rows, whose pages a failing disk overwrote, becomes a whole database
# of the rows that could be read, the account's and its group's (660), with
# the damaged file kept beside it. A file damaged past reading (its first
# page gone) is left in place: never an empty database instead of it. Root
# only (it makes the account); exits 77 (skipped) when it cannot run here.
set -uo pipefail

source_dir=$(cd "${1:?usage: readme-recovery-test.sh SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v sqlite3 >/dev/null || skip "sqlite3 is not installed"

# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"
lab_test_begin readme-recovery tvrecover 1
user=tvrecover1

# The README's block, with the account and the folder of the test's own.
steps=$(awk '/copy what the file still holds into a/ {on = 1; next}
    on && /^ *```/ {if (fence++) exit; next}
    on && fence' "$source_dir/README.md" | sed -e 's/^  //' -e "s|-u tavrel|-u $user|g" -e "s|/var/lib/tavrel|$folder|")
[ "$(grep -c "runuser -u $user" <<<"$steps")" -gt 0 ] || fail "the README's recovery is not found: $steps"

# make_database: a task database as the first start makes it, with 2,000
# tasks and a result each, as the account.
make_database() {
    rm -f "$folder"/TaskDB*
    runuser -u "$user" -- sh -c "cd '$folder' && sqlite3 TaskDB.mdb <'$source_dir/sql/tavrel-tables-sqlite.sql' && chmod 660 TaskDB.mdb" ||
        fail "the task database could not be made"
    runuser -u "$user" -- sqlite3 "$folder/TaskDB.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
        INSERT INTO Sorvex_Tavrel_Tasks (task_UID, task_label, parameter_set, schedule_type, start_time, task_status, computer_name)
        SELECT i, 'Task ' || i || ' of a week of searches', '/data/p.par', 'now', '2024-05-01 09:00:00', 'completed', 'LABPC' FROM n;
        INSERT INTO Sorvex_Tavrel_Results (result_number, task_UID, accession, input_data_file, result_url, submitted, returned, auto_print)
        SELECT task_UID, task_UID, 'P00001', '/data/run.qpl', 'http://sorvex/F' || task_UID || '.dat', start_time, start_time, 0 FROM Sorvex_Tavrel_Tasks" ||
        fail "the rows could not be written"
}
# damage PAGE COUNT: what a failing disk leaves: pages overwritten.
damage() {
    head -c $((4096 * $2)) /dev/zero | tr '\0' '\336' |
        dd of="$folder/TaskDB.mdb" bs=4096 seek="$1" conv=notrunc status=none
}
count() { sqlite3 "$folder/TaskDB.mdb" "SELECT COUNT(*) FROM $1"; }

echo "== pages in the middle overwritten"
make_database
damage 20 2
[ "$(sqlite3 "$folder/TaskDB.mdb" "PRAGMA integrity_check" 2>&1)" != ok ] || fail "the damage did not damage the file"
cp "$folder/TaskDB.mdb" "$work/damaged"
(cd / && bash -e -c "$steps") >"$work/steps.out" 2>&1 || { cat "$work/steps.out"; fail "the README's recovery failed"; }
cat "$work/steps.out"
[ "$(sqlite3 "$folder/TaskDB.mdb" "PRAGMA integrity_check")" = ok ] || fail "the recovered database is not whole"
tasks=$(count Sorvex_Tavrel_Tasks) results=$(count Sorvex_Tavrel_Results)
echo "kept: $tasks tasks, $results results of 2000 each"
[ "$tasks" -gt 1000 ] && [ "$results" -gt 1000 ] && [ "$tasks" -le 2000 ] && [ "$results" -le 2000 ] ||
    fail "the recovered database holds $tasks tasks and $results results of 2000"
[ "$(stat -c '%U %a' "$folder/TaskDB.mdb")" = "$user 660" ] ||
    fail "the recovered database is $(stat -c '%U %a' "$folder/TaskDB.mdb"), not $user's 660"
cmp -s "$work/damaged" "$folder/TaskDB.mdb.damaged" || fail "the damaged file was not kept as TaskDB.mdb.damaged"
[ ! -e "$folder/TaskDB.recovered" ] || fail "TaskDB.recovered is left"

echo "== the first page overwritten: nothing can be read"
make_database
damage 0 1
cp "$folder/TaskDB.mdb" "$work/damaged"
# Typed one after another in one shell, each line runs whatever the one
# before did.
status=0
(cd / && bash -c "$steps") >"$work/lost.out" 2>&1 || status=$?
cat "$work/lost.out"
[ "$status" -ne 0 ] || fail "the recovery of a file that holds nothing readable succeeded"
cmp -s "$work/damaged" "$folder/TaskDB.mdb" || fail "the damaged file is no longer in its place: $(ls -l "$folder")"
[ ! -e "$folder/TaskDB.mdb.damaged" ] || fail "an empty copy was put in the damaged file's place"
echo "README recovery test passed"
