#!/usr/bin/env bash
# lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]
#
# Two members of a lab's group share the peak-list root (mode 2770), under
# Debian's default umask 022. The first deletes tasks (status_tests'
# LabDelete test, run as that member) whose folders hold subfolders; all the
# while the second swaps those subfolders for links to a private folder of
# the first (mode 700, in the first's home) and back. However the race falls,
# the private folder keeps every entry: with the swap made at the very moment
# the walk opens a subfolder (an interposer, every time), and with a racing
# member (now and then). A peak-list root that a member put in place (a link
# to the first's home instead of the lab's root, a folder of the member's, the
# first's home itself, a root of root's or of a member's outside the program
# folder, /tmp, /var/tmp and /dev/shm with a folder of the first's there)
# removes nothing, keeps the task and is named; the lab's root, whoever of
# the lab made it, and a root of the service's account outside the folder
# remove the task's folder. Runs as root (it makes the accounts); exits 77
# (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]}" && pwd)
source_dir=$(cd "${2:?usage: lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]}" && pwd)
rounds=${3:-40}
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ -x "$build/tests/status_tests" ] || skip "$build/tests/status_tests is not built"
swapper=$build/tests/tavrel-test-swapatopen.so
[ -f "$swapper" ] || skip "$swapper is not built"
command -v perl >/dev/null || skip "perl is not installed"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-delete tvdel 3
shared_made=()
trap 'for made in "${shared_made[@]}"; do rm -rf "$made"; done; lab_test_cleanup' EXIT
victim_user=tvdel2
racer=tvdel3
lab_as $victim_user test -x "$build/tests/status_tests" || skip "$victim_user cannot run the programs in $build"
root=$folder/qpl
install -d -o tvdel1 -g tvdel -m 2770 "$root"

home=$(getent passwd $victim_user | cut -d: -f6)
victim=$home/private
lab_as $victim_user sh -c 'mkdir -m 700 "$1" && for i in $(seq 31); do echo "entry $i" >"$1/file$i"; done' - "$victim"
count() { find "$victim" -mindepth 1 | wc -l; }
[ "$(count)" -eq 31 ] || fail "the private folder was not made"

delete_as() {
    local output=$1
    shift
    lab_as $victim_user TAVREL_LAB_PROGRAM_FOLDER="$folder" QT_QPA_PLATFORM=offscreen "$@" \
        "$build/tests/status_tests" --gtest_filter="$filter" >"$output" 2>&1
}

echo "== the walk meets a link at the moment it opens each task's sub0"
filter='*LabDelete.ALinkSwapped*'
status=0
delete_as "$work/swap.out" LD_PRELOAD="$swapper" TAVREL_SWAP_NAME=sub0 TAVREL_SWAP_TARGET="$victim" \
    TAVREL_LAB_PEAKLIST_ROOT="$root" TAVREL_LAB_VICTIM="$victim" TAVREL_LAB_ROUNDS=3 || status=$?
[ "$(count)" -eq 31 ] || { tail -n 30 "$work/swap.out"; fail "the private folder keeps $(count) of its 31 entries"; }
[ "$status" -eq 0 ] || { tail -n 30 "$work/swap.out"; fail "the deletes did not go as they should"; }
[ "$(grep -c '^swapped sub0' "$work/swap.out")" -ge 3 ] || { cat "$work/swap.out"; fail "the interposer swapped nothing"; }
rm -rf "${root:?}"/*

echo "== peak-list roots a member put in place, and the lab's own"
filter='*LabDelete.ThePeakListRoot*'
thesis() {  # thesis FOLDER OWNER: a task's folder "2024 thesis" with three files in FOLDER
    lab_as "$2" sh -c 'mkdir -p "$1/2024 thesis/chapters" && for i in 1 2 3; do echo "$i" >"$1/2024 thesis/chapters/$i"; done' - "$1"
}
root_case() {  # root_case NAME ROOT EXPECT
    local status=0
    delete_as "$work/root-$1.out" TAVREL_LAB_DELETE_ROOT="$2" TAVREL_LAB_DELETE_FOLDER="$2/2024 thesis" \
        TAVREL_LAB_DELETE_EXPECT="$3" || status=$?
    grep -q "\[  PASSED  \] 1 test" "$work/root-$1.out" && [ "$status" -eq 0 ] ||
        { tail -n 30 "$work/root-$1.out"; fail "the delete through the root of case $1 did not go as it should"; }
}
thesis "$home" $victim_user
lab_as $racer sh -c 'mv "$1/qpl" "$1/qpl.real" && ln -s "$2" "$1/qpl"' - "$folder" "$home"
root_case link-to-home "$root" "is a symbolic link"
[ -f "$home/2024 thesis/chapters/3" ] || fail "a delete through a member's link removed $home/2024 thesis"
lab_as $racer sh -c 'rm "$1/qpl" && mv "$1/qpl.real" "$1/qpl"' - "$folder"
root_case home-itself "$home" "belongs to $victim_user"
# Inside the program folder a member's folder of the lab's group, as the
# programs make every folder there, is the lab's root; one that does not
# hand the group on is nobody's root.
lab_as $racer mkdir -m 2770 "$folder/qpl-$racer"
thesis "$folder/qpl-$racer" $victim_user
root_case member-folder "$folder/qpl-$racer" removed
lab_as $racer sh -c 'mkdir "$1" && chmod g-s "$1"' - "$folder/plain-$racer"
lab_as $racer chmod 770 "$folder/plain-$racer"
thesis "$folder/plain-$racer" $racer
root_case member-plain-folder "$folder/plain-$racer" "it is $racer's"
thesis "$root" $victim_user
root_case lab-root "$root" removed
# Outside the program folder only a root of the service's account is
# trusted, reached through an administrator's link or not; one of root's or
# of a member's, and the folders every account writes, never.
install -d -o tvdel1 -g tvdel -m 2770 "$work/service-qpl"
ln -s "$work/service-qpl" "$work/service-link"
thesis "$work/service-qpl" $victim_user
root_case service-root "$work/service-link" removed
install -d -o root -g tvdel -m 2770 "$work/admin-qpl"
thesis "$work/admin-qpl" $victim_user
root_case admin-root "$work/admin-qpl" "belongs to root"
install -d -o $racer -g tvdel -m 2770 "$work/member-qpl"
thesis "$work/member-qpl" $victim_user
root_case member-root "$work/member-qpl" "belongs to $racer"
for shared in /tmp /var/tmp /dev/shm; do
    [ -e "$shared/2024 thesis" ] && continue  # somebody else's: never touched by a test
    shared_made+=("$shared/2024 thesis")
    thesis "$shared" $victim_user
    root_case "${shared//\//-}" "$shared" "every account may write"
    rm -rf "${shared:?}/2024 thesis"
done

# The racer: every subfolder of a task folder becomes, for a moment, a link
# to the private folder, then the folder again.
cat >"$work/racer.pl" <<'PERL'
my ($root, $target) = @ARGV;
while (1) {
    opendir(my $dir, $root) or next;
    my @tasks = grep { /^\d+ race$/ } readdir($dir);
    closedir($dir);
    for my $task (@tasks) {
        for my $n (0 .. 3) {
            my $sub = "$root/$task/sub$n";
            next unless rename($sub, "$sub.x");
            symlink($target, $sub);
            for (my $i = 0; $i < 3000; ++$i) {}
            unlink($sub);
            rename("$sub.x", $sub);
        }
    }
}
PERL
chmod 644 "$work/racer.pl"
lab_spawn "$work/racer.out" $racer perl "$work/racer.pl" "$root" "$victim"
pids+=("$lab_pid")

echo "== a member races the deletes"
filter='*LabDelete.ALinkSwapped*'
status=0
delete_as "$work/delete.out" TAVREL_LAB_PEAKLIST_ROOT="$root" TAVREL_LAB_VICTIM="$victim" TAVREL_LAB_ROUNDS="$rounds" ||
    status=$?
kill -KILL "${pids[@]}" 2>/dev/null || true
[ "$(count)" -eq 31 ] || { tail -n 30 "$work/delete.out"; fail "the private folder keeps $(count) of its 31 entries"; }
[ "$status" -eq 0 ] || { tail -n 30 "$work/delete.out"; fail "the deletes did not go as they should"; }
grep -q "\[  PASSED  \] 1 test" "$work/delete.out" || { cat "$work/delete.out"; fail "the delete test did not run"; }
echo "lab delete race test passed"
