#!/bin/bash
# service_poll's verdicts on runs that measured nothing: a baseline folder
# without the service, and one whose service does not start, are errors of
# the run (exit status not 0, the reason said), never "met"; a small run runs
# every size it was given and names that size in each line it prints. A
# baseline that never answers costs a bounded start and leaves no process
# behind; a figure that misses against a baseline makes the exit status 3.
# Also: every build target the README names exists in the build tree.
#   service-poll-test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d /tmp/service-poll-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The README's targets, as `cmake --build build --target NAME ...` names them.
# The help target lists them as "... NAME" under Makefiles and "NAME: phony"
# under Ninja.
cmake --build "$build" --target help >"$work/targets" || fail "no target list"
grep -o -- '--target [A-Za-z0-9_ -]*' "$source/README.md" | sed 's/^--target //' | tr ' ' '\n' | grep . | sort -u |
    while read -r target; do
        grep -qE "^(\.\.\. )?$target(:| |$)" "$work/targets" || { echo "README names the target $target, which the build lacks"; exit 1; }
    done || fail "a README build command names a target that does not exist"

poll=$build/bench/service_poll
# A build of some targets only (the sanitizers' build) has no benchmarks to judge.
[ -x "$poll" ] || { echo "SKIPPED: $poll is not built"; exit 77; }

# A folder without programs: said before anything is measured.
"$poll" 1 1 0 --baseline "$work/nothing" >"$work/none.out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a baseline folder without TavrelService exits 0: $(cat "$work/none.out")"
grep -q "holds no TavrelService" "$work/none.out" || fail "no reason given: $(cat "$work/none.out")"

# The three runs below take a while each (every round is a whole run of the
# service): they run side by side, each with a program folder, a server and
# a database of its own.
mkdir -p "$work/broken" "$work/silent" "$work/instant"
# A baseline whose service ends at once.
printf '#!/bin/sh\nexit 1\n' >"$work/broken/TavrelService"
# A baseline that never answers, and starts a child of its own.
marker=600.0$$
printf '#!/bin/sh\nsleep %s &\nexec sleep %s\n' "$marker" "$marker" >"$work/silent/TavrelService"
# A baseline that is done at once: it answers the Run and ends every task
# with a result, straight in the task database.
cat >"$work/instant/TavrelService" <<'EOS'
#!/bin/sh
db=$(sed -n 's/.*"ADOConnect"=sz:".*Data Source=\([^;"]*\).*/\1/p' "$TAVREL_HOME/registry.hive" | head -n 1)
sqlite3 "$db" "
  INSERT INTO Sorvex_Tavrel_Results (result_number, task_UID, accession, input_data_file, result_url, submitted,
                                     returned, auto_print)
    SELECT (SELECT COALESCE(MAX(result_number), 0) FROM Sorvex_Tavrel_Results) + task_UID, task_UID, 'P00001', 'x',
           'http://x/master_results.pl?file=F.dat', datetime('now', 'localtime'), datetime('now', 'localtime'), 0
    FROM Sorvex_Tavrel_Tasks WHERE task_status = 'running' AND schedule_type = 'now';
  UPDATE Sorvex_Tavrel_Tasks SET task_status = 'completed' WHERE task_status = 'running' AND schedule_type = 'now';
  UPDATE Sorvex_Tavrel_Tasks SET action_request = NULL, action_response = 'OK', task_status = 'running'
    WHERE action_request = 'Run';" || exit 1
exec sleep 600
EOS
chmod +x "$work/broken/TavrelService" "$work/silent/TavrelService" "$work/instant/TavrelService"
run() {  # NAME ARGS...: the run's output in $work/NAME.out, its status in $work/NAME.status
    local name=$1 began=$SECONDS status=0
    shift
    # SQLite alone: the verdicts are the same on either engine, and the
    # instant baseline speaks SQLite.
    env -u TAVREL_TEST_PG BENCH_SKIP_MONITOR=1 "$poll" "$@" --baseline "$work/$name" >"$work/$name.out" 2>&1 ||
        status=$?
    echo "$status $((SECONDS - began))" >"$work/$name.status"
}
run broken 2 2 3 &
run silent 1 1 0 &
have_sqlite=0
if command -v sqlite3 >/dev/null; then have_sqlite=1; run instant 2 2 0 & fi
wait

# The baseline whose service ends at once: its rounds measure nothing, and
# the figures held against it are errors of the run, not "met".
read -r status took <"$work/broken.status"
cat "$work/broken.out"
[ "$status" -eq 1 ] || fail "a baseline that did not start exits $status"
if grep -E " met$" "$work/broken.out"; then
    fail "a figure held against a baseline that measured nothing is met"
fi
grep -q "the run failed" "$work/broken.out" || fail "the run's failure is not said"
grep -q "the baseline: the service did not start: it ended after 0 s, exit status 1" "$work/broken.out" ||
    fail "the baseline's failure is not named"
# The sizes given are the sizes run, MANY too, and no line names another.
grep -q 'searches finished a minute, 2 "now" tasks' "$work/broken.out" || fail "SEARCHES 2 not run"
grep -q 'searches finished a minute, 3 "now" tasks (MANY)' "$work/broken.out" || fail "MANY 3 not run"
if grep -E '10,000|3,000 "now"|3,000 searches over' "$work/broken.out" | grep -v 'the goal is for'; then
    fail "a line names a size that did not run"
fi
if grep -E "rounds in goal.*MISSED$" "$work/broken.out" | grep -E "floor of nothing|ceiling of nothing"; then
    fail "a figure held against nothing counts rounds in goal"
fi

# The baseline that never answers: its start is given a bounded time, and
# neither it nor its child outlives the run.
read -r status took <"$work/silent.status"
cat "$work/silent.out"
[ "$status" -eq 1 ] || fail "a baseline that never answers exits $status"
grep -q "the baseline: the service did not start: no first Run answered within 30 s" "$work/silent.out" ||
    fail "the baseline's bounded start is not said"
[ "$took" -lt 300 ] || fail "a baseline that never answers held the run for $took s"
if ps -eo args | grep -F "sleep $marker" | grep -v grep; then
    fail "the baseline's processes outlived the run"
fi

# The baseline that is done at once: ours is slower, the figure held
# against it is MISSED, and the run says so and exits 3.
if [ "$have_sqlite" -eq 1 ]; then
    read -r status took <"$work/instant.status"
    cat "$work/instant.out"
    grep -E 'searches finished a minute, 2 "now" tasks .* MISSED$' "$work/instant.out" ||
        fail "a figure slower than the baseline's is not MISSED"
    [ "$status" -eq 3 ] || fail "a run with a MISSED figure exits $status, not 3"
    grep -q "service_poll: MISSED:" "$work/instant.out" || fail "the MISSED figures are not listed"
fi
echo "service_poll: verdicts of runs that measured nothing are errors, and a MISSED figure fails the run"
