#!/usr/bin/env bash
# lab-run-folder-test.sh BUILD_DIR SOURCE_DIR
#
# A lab's program folder (mode 2770) owned by the service's account, shared
# by two members under Debian's default umask 022. What a member plants
# where the service keeps its sockets and its lock keeps nobody out:
#  - a member swaps "run" for a folder of their own that every user may
#    write: the other member's real client still starts, says once that it
#    goes on without the service's channel and that the administrator mends
#    it; the service starts, puts the member's folder aside (named once in its
#    event log) and makes its own, which no member may write;
#  - the service's lock: no member writes the process id it names (the
#    restart text a member's client gives names the running service) or
#    holds it (the service still starts), wherever the member plants one;
#  - a member renames run/ while the service runs: the service moves it
#    back (said once), the other member's client reaches it, and a start
#    by hand names the running service;
#  - a member renames run/ under a service that cannot move it back yet
#    (stopped with SIGSTOP): a second start by the README's line ends at
#    once naming the running service and never works the task database, a
#    member is told of no start; once the service goes on it makes run/
#    again at once, long before its next look at the task database, and a
#    burst of renames is said once;
#  - put-aside names a member planted for the coming seconds keep no
#    service from putting a member's run/ aside and starting.
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-run-folder-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-run-folder-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in bin/Tavrel bin/TavrelService bin/sorvex-sim bin/demo-setup tests/servicehost_tests; do
    [ -x "$build/$program" ] || skip "$build/$program is not built"
done
for tool in perl timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-run tvrun 3
owner=tvrun1
ann=tvrun2
bob=tvrun3
for user in $owner $ann $bob; do
    lab_as "$user" test -x "$build/bin/Tavrel" -a -x "$build/tests/servicehost_tests" ||
        skip "$user cannot run the programs in $build"
done
common_env=(TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen)

lab_demo_folder "$build" $owner
run_service() { lab_run_service "$build" $owner "$1"; }
stop_service() { lab_stop_service; }
# client_starts USER WHAT: the real client's whole start-up as USER, which
# pictures its window and ends by itself.
client_starts() {
    local user=$1 what=$2 picture
    picture=$(getent passwd "$user" | cut -d: -f6)/$what.png
    if ! lab_as "$user" "${common_env[@]}" TAVREL_SCREENSHOT="$picture" timeout 120 "$build/bin/Tavrel" -debug \
        >"$work/client-$what.out" 2>&1 </dev/null; then
        cat "$work/client-$what.out"
        fail "the client of $user ($what) did not start and end by itself"
    fi
    [ -s "$picture" ] || { cat "$work/client-$what.out"; fail "the client of $user ($what) pictured no window"; }
}

run_service "first"
stop_service

# swapped MODE: $bob swaps run/ for a folder of his own of MODE. The other
# member's real client says once that it goes on without the service's
# channel and that the administrator mends it; the service puts the folder
# aside (named once in its event log) and makes its own, which no member may
# write, and the client then trusts. The folder of the right mode (2750)
# but not the service's shows that the owner is checked, not the mode alone.
swapped() {
    local mode=$1 what=swapped-$1 said asides aside
    lab_as $bob sh -c 'cd "$1" && mv run "run.b$2" && mkdir run && chmod "$2" run' - "$folder" "$mode"
    client_starts $ann $what
    said=$(grep -c "cannot reach Sorvex Tavrel Service" "$work/client-$what.out") || true
    [ "$said" = 1 ] || { cat "$work/client-$what.out"; fail "the client of $ann said $said times that it cannot reach the service ($what)"; }
    grep "cannot reach Sorvex Tavrel Service" "$work/client-$what.out" | grep "$folder/run" | grep -q "administrator" ||
        { cat "$work/client-$what.out"; fail "the client of $ann does not name the folder and the administrator ($what)"; }
    grep -q "usermod\|is open to every user" "$work/client-$what.out" &&
        { cat "$work/client-$what.out"; fail "the client of $ann gives a member the remedy of an outsider ($what)"; }

    asides=$(find "$folder" -maxdepth 1 -name 'run.put-aside*' | sort)
    : >"$log"
    run_service $what
    [ "$(stat -c %U "$folder/run")" = $owner ] || fail "run/ is $(stat -c %U "$folder/run")'s after the service started ($what)"
    [ $((0$(stat -c %a "$folder/run") & 022)) = 0 ] || fail "run/ is $(stat -c %a "$folder/run"): others may write it"
    aside=$(comm -13 <(echo "$asides") <(find "$folder" -maxdepth 1 -name 'run.put-aside*' -user $bob | sort))
    [ -n "$aside" ] && [ -d "$aside" ] || fail "the folder $bob made is not put aside ($what): $(ls -la "$folder")"
    [ "$(grep -c "put aside" "$log")" = 1 ] || { tail -n 20 "$log"; fail "the event log does not name the put-aside folder once"; }
    grep "put aside" "$log" | grep -q "$aside" || { tail -n 20 "$log"; fail "the event log does not name $aside"; }
    client_starts $ann "after-$mode"
    grep -q "cannot reach Sorvex Tavrel Service" "$work/client-after-$mode.out" &&
        { cat "$work/client-after-$mode.out"; fail "the client of $ann still finds run/ untrusted ($what)"; }
    return 0
}
echo "== $bob swaps run/ for a folder of his of the service's mode"
swapped 2750
stop_service
echo "== $bob swaps run/ for a folder every user may write"
swapped 0777

echo "== $bob writes 1 into the service's lock"
# Every lock file of the service a member can open, and one where it once lay.
locks() { find "$folder" -name TavrelService.lock -print; echo "$folder/TavrelService.lock"; }
for lock in $(locks | sort -u); do
    lab_as $bob sh -c 'printf "1\n" >"$1"' - "$lock" 2>/dev/null || true
done
if ! lab_as $ann "${common_env[@]}" TAVREL_LAB_SERVICE_PID="$service_pid" "$build/tests/servicehost_tests" \
    --gtest_filter='LabRestart.*' >"$work/restart-text.out" 2>&1; then
    cat "$work/restart-text.out"
    fail "the restart text of $ann does not name the running service"
fi
grep -q "\[  PASSED  \] 1 test" "$work/restart-text.out" || { cat "$work/restart-text.out"; fail "no restart text test ran"; }

echo "== $bob holds the service's lock"
stop_service
lab_hold "$work/hold.out" $bob ofd $(locks | sort -u)
grep -q "held $folder/TavrelService.lock" "$work/hold.out" || { cat "$work/hold.out"; fail "$bob planted no lock"; }
run_service "held"
grep -q "already running" "$work/service-held.out" && fail "a lock $bob holds kept the service out"

echo "== $bob renames run/ while the service runs"
lab_as $bob sh -c 'cd "$1" && mv run run.moved' - "$folder"
# The service looks at its next poll (every two seconds here): its folder,
# with its socket and its lock, goes back, and that is said once.
for _ in $(seq 600); do
    [ -d "$folder/run" ] && [ ! -e "$folder/run.moved" ] && grep -q "was renamed to $folder/run.moved" "$log" && break
    sleep 0.1
done
grep -q "was renamed to $folder/run.moved" "$log" || { tail -n 20 "$log"; fail "the service did not notice that run/ was renamed"; }
[ "$(stat -c %U "$folder/run")" = $owner ] && [ ! -e "$folder/run.moved" ] || fail "run/ is not the service's again"
client_starts $ann renamed
grep -q "cannot reach Sorvex Tavrel Service\|not running" "$work/client-renamed.out" &&
    { cat "$work/client-renamed.out"; fail "the client of $ann does not reach the service after run/ came back"; }
status=0
lab_as $owner "${common_env[@]}" timeout 60 "$build/bin/TavrelService" -debug >"$work/by-hand.out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "already running on the program folder $folder (process $service_pid)" "$work/by-hand.out" ||
    { cat "$work/by-hand.out"; fail "a start by hand does not name the running service"; }
kill -0 "$service_pid" || fail "the start by hand stopped the running service"
[ "$(grep -c "was renamed to" "$log")" = 1 ] || { tail -n 20 "$log"; fail "the rename is not said once"; }
stop_service

echo "== $bob renames run/ under a stopped service, and a second start follows by the README's line"
# The service looks at the task database only every two minutes here: what
# brings run/ back is its own watch of the folder.
lab_as $owner sed -i 's/^"TaskCheckInterval"=.*/"TaskCheckInterval"=sz:"120"/' "$folder/registry.hive"
grep -q '^"TaskCheckInterval"=sz:"120"' "$folder/registry.hive" || fail "the look at the task database was not set to 120 s"
: >"$log"
run_service watched
kill -STOP "$service_pid"
lab_as $bob sh -c 'cd "$1" && mv run run.moved' - "$folder"
before=$(lab_connected)
status=0
lab_as $owner "${common_env[@]}" timeout 60 sh -c 'umask 007; exec "$0" -service </dev/null' "$build/bin/TavrelService" \
    >"$work/second.out" 2>&1 || status=$?
if [ "$status" != 1 ] || ! grep -q "already running on the program folder $folder (process $service_pid)" "$work/second.out"; then
    kill -CONT "$service_pid"
    cat "$work/second.out"
    fail "a second start after $bob moved run/ ended with status $status without naming the running service"
fi
[ "$(lab_connected)" = "$before" ] || { kill -CONT "$service_pid"; fail "the second start worked the task database"; }
if ! lab_as $ann "${common_env[@]}" TAVREL_LAB_SERVICE_RUNS=1 "$build/tests/servicehost_tests" \
    --gtest_filter='LabRestart.*' >"$work/runs-text.out" 2>&1; then
    kill -CONT "$service_pid"
    cat "$work/runs-text.out"
    fail "$ann is told that the service does not run while run/ is moved"
fi
grep -q "\[  PASSED  \] 1 test" "$work/runs-text.out" || { kill -CONT "$service_pid"; cat "$work/runs-text.out"; fail "no test of what $ann is told ran"; }
kill -CONT "$service_pid"
# back_at_once WHAT: run/ is the service's own again within seconds.
back_at_once() {
    for _ in $(seq 200); do
        [ -d "$folder/run" ] && [ ! -e "$folder/run.moved" ] && [ "$(stat -c %U "$folder/run")" = $owner ] && return 0
        sleep 0.1
    done
    tail -n 20 "$log"
    fail "run/ did not come back at once ($1)"
}
back_at_once "after the stop"
for round in 1 2 3 4 5; do
    lab_as $bob sh -c 'cd "$1" && mv run run.moved' - "$folder"
    back_at_once "rename $round"
done
[ "$(grep -c "was renamed to $folder/run.moved" "$log")" = 1 ] ||
    { grep "was renamed" "$log"; fail "six renames of run/ were not said once"; }
client_starts $ann watched
grep -q "cannot reach Sorvex Tavrel Service\|not running" "$work/client-watched.out" &&
    { cat "$work/client-watched.out"; fail "the client of $ann does not reach the service after the renames"; }
stop_service

echo "== $bob plants put-aside names for the coming seconds and swaps run/ for a folder of his"
lab_as $bob sh -c '
    cd "$1" && now=$(date +%s)
    for s in $(seq 0 30); do
        stamp=$(date -d "@$((now + s))" +%Y%m%d-%H%M%S)
        mkdir "run.put-aside-$stamp"
        for n in $(seq 100); do mkdir "run.put-aside-$stamp-$n"; done
    done
    mv run run.b-planted && mkdir run && chmod 777 run' - "$folder"
run_service planted
[ "$(stat -c %U "$folder/run")" = $owner ] || fail "run/ is $(stat -c %U "$folder/run")'s after a start among planted names"
stop_service
echo "lab run folder test passed"
