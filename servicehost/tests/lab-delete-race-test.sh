#!/usr/bin/env bash
# lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]
#
# Two members of a lab's group share the peak-list root (mode 2770), under
# Debian's default umask 022. The first deletes tasks (status_tests'
# LabDelete test, run as that member) whose folders hold subfolders; all the
# while the second swaps those subfolders for links to a private folder of
# the first (mode 700, in the first's home) and back. However the race falls,
# the private folder keeps every entry. Runs as root (it makes the accounts);
# exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]}" && pwd)
source_dir=$(cd "${2:?usage: lab-delete-race-test.sh BUILD_DIR SOURCE_DIR [ROUNDS]}" && pwd)
rounds=${3:-40}
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ -x "$build/tests/status_tests" ] || skip "$build/tests/status_tests is not built"
command -v perl >/dev/null || skip "perl is not installed"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-delete tvdel 3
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

status=0
lab_as $victim_user TAVREL_LAB_PEAKLIST_ROOT="$root" TAVREL_LAB_VICTIM="$victim" TAVREL_LAB_ROUNDS="$rounds" \
    QT_QPA_PLATFORM=offscreen "$build/tests/status_tests" --gtest_filter='*LabDelete.*' >"$work/delete.out" 2>&1 ||
    status=$?
kill -KILL "${pids[@]}" 2>/dev/null || true
[ "$(count)" -eq 31 ] || { tail -n 30 "$work/delete.out"; fail "the private folder keeps $(count) of its 31 entries"; }
[ "$status" -eq 0 ] || { tail -n 30 "$work/delete.out"; fail "the deletes did not go as they should"; }
grep -q "\[  PASSED  \] 1 test" "$work/delete.out" || { cat "$work/delete.out"; fail "the delete test did not run"; }
echo "lab delete race test passed"
