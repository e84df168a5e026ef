#!/bin/bash
# service_poll's verdicts on runs that measured nothing: a baseline folder
# without the service, and one whose service does not start, are errors of
# the run (exit status not 0, the reason said), never "met"; a small run runs
# every size it was given and names that size in each line it prints. Also:
# every build target the README names exists in the build tree.
#   service-poll-test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d /tmp/service-poll-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The README's targets, as `cmake --build build --target NAME ...` names them.
cmake --build "$build" --target help >"$work/targets" || fail "no target list"
grep -o -- '--target [A-Za-z0-9_ -]*' "$source/README.md" | sed 's/^--target //' | tr ' ' '\n' | grep . | sort -u |
    while read -r target; do
        grep -qE "^\.\.\. $target( |$)" "$work/targets" || { echo "README names the target $target, which the build lacks"; exit 1; }
    done || fail "a README build command names a target that does not exist"

poll=$build/bench/service_poll
# A build of some targets only (the sanitizers' build) has no benchmarks to judge.
[ -x "$poll" ] || { echo "SKIPPED: $poll is not built"; exit 77; }

# A folder without programs: said before anything is measured.
"$poll" 1 1 0 --baseline "$work/nothing" >"$work/none.out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a baseline folder without TavrelService exits 0: $(cat "$work/none.out")"
grep -q "holds no TavrelService" "$work/none.out" || fail "no reason given: $(cat "$work/none.out")"

# A baseline whose service ends at once: its rounds measure nothing, and the
# figures held against it are errors of the run, not "met".
mkdir -p "$work/broken"
printf '#!/bin/sh\nexit 1\n' >"$work/broken/TavrelService"
chmod +x "$work/broken/TavrelService"
BENCH_SKIP_MONITOR=1 "$poll" 2 2 3 --baseline "$work/broken" >"$work/broken.out" 2>&1
status=$?
cat "$work/broken.out"
[ "$status" -eq 1 ] || fail "a baseline that did not start exits $status"
if grep -E " met$" "$work/broken.out"; then
    fail "a figure held against a baseline that measured nothing is met"
fi
grep -q "the run failed" "$work/broken.out" || fail "the run's failure is not said"
grep -q "the baseline: the service did not start" "$work/broken.out" || fail "the baseline's failure is not named"
# The sizes given are the sizes run, MANY too, and no line names another.
grep -q 'searches finished a minute, 2 "now" tasks' "$work/broken.out" || fail "SEARCHES 2 not run"
grep -q 'searches finished a minute, 3 "now" tasks (MANY)' "$work/broken.out" || fail "MANY 3 not run"
if grep -E '10,000|3,000 "now"|3,000 searches over' "$work/broken.out" | grep -v 'the goal is for'; then
    fail "a line names a size that did not run"
fi
echo "service_poll: verdicts of runs that measured nothing are errors"
