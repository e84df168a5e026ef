#!/usr/bin/env bash
# lab-peaklist-root-test.sh BUILD_DIR SOURCE_DIR
#
# A lab set up as the README says (the program folder 2770 of the service's
# account, the tables made with sqlite3, the server's address appended to
# the hive), used by two members under Debian's default umask 022:
#  - the first member's real client starts before the service has ever run,
#    then the service starts: the peak-list root is the service's account's,
#    and the other member's Delete removes a task folder the first made;
#  - a root an older client of a member made (of the lab's group, with its
#    set-group-id bit) is the lab's root too: the Delete removes the folder;
#  - the program folder itself is no root: where a member renamed another
#    member's private folder to a task's folder name there, that member's
#    Delete of the task removes nothing and says why.
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-peaklist-root-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-peaklist-root-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in bin/Tavrel bin/TavrelService bin/sorvex-sim tests/status_tests; do
    [ -x "$build/$program" ] || skip "$build/$program is not built"
done
for tool in sqlite3 timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-qpl tvqpl 3
owner=tvqpl1
ann=tvqpl2
bob=tvqpl3
for user in $owner $ann $bob; do
    lab_as "$user" test -x "$build/bin/Tavrel" -a -x "$build/tests/status_tests" ||
        skip "$user cannot run the programs in $build"
done
common_env=(TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen)

lab_start_sim "$build"
lab_as $owner sh -c 'sqlite3 "$1/TaskDB.mdb" && chmod 660 "$1/TaskDB.mdb"' - "$folder" \
    <"$source_dir/sql/tavrel-tables-sqlite.sql" || fail "the tables could not be made"
printf '%s\n' '[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SorvexTavrelService\Preferences]' \
    "\"BaseUrl\"=sz:\"http://127.0.0.1:$port/sorvex/cgi/\"" | lab_as $owner sh -c 'cat >>"$1/registry.hive"' - "$folder"

echo "== $bob's client starts before the service ever ran"
picture=$(getent passwd $bob | cut -d: -f6)/first.png
lab_as $bob "${common_env[@]}" TAVREL_SCREENSHOT="$picture" timeout 120 "$build/bin/Tavrel" -debug \
    >"$work/client.out" 2>&1 </dev/null || { cat "$work/client.out"; fail "the client of $bob did not start and end by itself"; }

echo "== the service starts"
log=$folder/Sorvex_Tavrel_Event_Log.csv
lab_run_service "$build" $owner first
lab_stop_service
[ "$(stat -c %U "$folder/qpl")" = $owner ] || fail "$folder/qpl is $(stat -c %U "$folder/qpl")'s, not the service's account's"

# delete_case WHAT: $bob makes the task's folder in the root as a Run does,
# $ann deletes the task; the folder and then the task's rows go.
delete_case() {
    # As a Run and the service make them: the group's to write.
    lab_as $bob sh -c 'mkdir -m 2770 "$1" "$1/sub" && echo peaks >"$1/sub/a.qpl"' - "$folder/qpl/2024 thesis"
    lab_as $ann TAVREL_LAB_PROGRAM_FOLDER="$folder" TAVREL_LAB_DELETE_ROOT="$folder/qpl" \
        TAVREL_LAB_DELETE_FOLDER="$folder/qpl/2024 thesis" TAVREL_LAB_DELETE_EXPECT=removed QT_QPA_PLATFORM=offscreen \
        "$build/tests/status_tests" --gtest_filter='*LabDelete.ThePeakListRoot*' >"$work/delete-$1.out" 2>&1 &&
        grep -q "\[  PASSED  \] 1 test" "$work/delete-$1.out" ||
        { tail -n 30 "$work/delete-$1.out"; fail "$ann's Delete did not remove the task's folder ($1)"; }
}
echo "== $ann deletes a task whose folder $bob made"
delete_case service-root

echo "== a root an older client of $bob's made"
mv "$folder/qpl" "$work/qpl.service"
lab_as $bob mkdir -m 2770 "$folder/qpl"
delete_case member-root

echo "== the program folder itself as the root, where $bob renamed $ann's private folder to a task's folder name"
lab_as $ann sh -c 'mkdir "$1" && chmod 2755 "$1" && echo "notes of ann" >"$1/notes.txt"' - "$folder/ann-private"
lab_as $bob mv "$folder/ann-private" "$folder/2024 thesis"
lab_as $ann TAVREL_LAB_PROGRAM_FOLDER="$folder" TAVREL_LAB_DELETE_ROOT="$folder" \
    TAVREL_LAB_DELETE_FOLDER="$folder/2024 thesis" TAVREL_LAB_DELETE_EXPECT="is the program folder itself" \
    QT_QPA_PLATFORM=offscreen "$build/tests/status_tests" --gtest_filter='*LabDelete.ThePeakListRoot*' \
    >"$work/delete-program-folder.out" 2>&1 && grep -q "\[  PASSED  \] 1 test" "$work/delete-program-folder.out" ||
    { tail -n 30 "$work/delete-program-folder.out"; fail "$ann's Delete in the program folder as the root was not refused with its reason"; }
[ "$(cat "$folder/2024 thesis/notes.txt" 2>/dev/null)" = "notes of ann" ] || fail "$ann's private folder lost its contents"
echo "lab peak-list root test passed"
