#!/usr/bin/env bash
# lab-service-owner-test.sh BUILD_DIR SOURCE_DIR
#
# A lab's program folder (mode 2770) owned by the service's account, with a
# member of its group who wrote a task whose pre-task command is a script of
# theirs. Shows that
#  - root and the member who start the service on the folder see it end at
#    once (status 1) with one message naming the owner and the command that
#    starts it, and that nothing of the folder ran as them;
#  - the "runuser" command the message names, run as written where systemd
#    does not run, starts the service as the owner, detached from the shell;
#  - the member's stop request on the control socket is refused and logged
#    with the account (a wake-up is still answered); the owner's is taken.
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-service-owner-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-service-owner-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in bin/TavrelService bin/sorvex-sim bin/demo-setup tests/servicehost_tests; do
    [ -x "$build/$program" ] || skip "$build/$program is not built"
done
command -v sqlite3 >/dev/null || skip "sqlite3 is not installed"
[ -d /run/systemd/system ] && skip "systemd runs here: the service's message names systemctl, not runuser"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-owner tvown 2
owner=tvown1
member=tvown2
for user in $owner $member; do
    lab_as "$user" test -x "$build/bin/TavrelService" -a -x "$build/tests/servicehost_tests" ||
        skip "$user cannot run the programs in $build"
done

lab_start_sim "$build"
lab_as $owner TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$build/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" \
    >"$work/demo-setup.out" 2>&1 || { cat "$work/demo-setup.out"; fail "demo-setup failed in $folder"; }
log=$folder/Sorvex_Tavrel_Event_Log.csv
connected() {
    local n
    n=$(grep -c ",Connected to " "$log" 2>/dev/null) || true
    echo "${n:-0}"
}

echo "== $member writes a task whose pre-task command is theirs"
ran=$work/ran-as
: >"$ran"
chmod 666 "$ran"
printf '#!/bin/sh\nid -un >>%s\n' "$ran" >"$work/task-command.sh"
chown $member "$work/task-command.sh"
chmod 755 "$work/task-command.sh"
lab_as $member sqlite3 "$folder/TaskDB.mdb" \
    "UPDATE Sorvex_Tavrel_Tasks SET pre_task_command = '$work/task-command.sh', pre_task_wait = 1,
     action_request = 'Run', action_response = NULL" || fail "$member could not change the task database"
waiting() { sqlite3 "$folder/TaskDB.mdb" "SELECT count(*) FROM Sorvex_Tavrel_Tasks WHERE action_request = 'Run'"; }
[ "$(waiting)" -ge 1 ] || fail "no task waits to run"

# refused WHO OUTPUT COMMAND...: the service started so ends by itself with
# status 1, naming the owner; the task still waits.
refused() {
    local who=$1 output=$2 status=0
    shift 2
    "$@" >"$output" 2>&1 </dev/null || status=$?
    [ "$status" -eq 1 ] || { cat "$output"; fail "the service started by $who ended with status $status, not 1"; }
    grep -q "only as its owner, $owner" "$output" || { cat "$output"; fail "the message to $who does not name $owner"; }
    [ "$(waiting)" -ge 1 ] || fail "the service started by $who took the task up"
}

echo "== root starts the service on the lab's folder"
before=$(connected)
refused root "$work/root.out" timeout 60 env TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$build/bin/TavrelService" -debug
[ "$(connected)" -eq "$before" ] || fail "the service started by root connected to the task database"

echo "== $member starts the service on the lab's folder"
refused $member "$work/member.out" lab_as $member TAVREL_HOME="$folder" COMPUTERNAME=LABPC \
    timeout 60 "$build/bin/TavrelService" -debug
[ -s "$ran" ] && fail "a task command ran as $(sort -u "$ran" | tr '\n' ' ')"

echo "== $member's own copy of the programs, in a prefix of theirs"
# The lab's installation is registered as the folder's service; a member's
# copy is never the program a line for root names, nor one the member wrote
# into the registration.
lab_as $owner TAVREL_HOME="$folder" "$build/bin/TavrelService" -install -silent >"$work/install.out" 2>&1 ||
    { cat "$work/install.out"; fail "$owner could not register the service"; }
prefix=$work/prefix-$member
mkdir -p "$prefix/bin"
cp "$build/bin/TavrelService" "$prefix/bin/TavrelService"
chown -R $member "$prefix"
refused root "$work/prefix.out" timeout 60 env TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$prefix/bin/TavrelService" -debug
grep -qF "$prefix" "$work/prefix.out" && { cat "$work/prefix.out"; fail "the line for root names $member's program"; }
grep -qF "exec env TAVREL_HOME=$folder $build/bin/TavrelService -service" "$work/prefix.out" ||
    { cat "$work/prefix.out"; fail "the line for root does not name the registered program"; }
image=$(grep -F '"ImagePath"' "$folder/registry.hive")
lab_as $member sed -i "s|$build/bin/TavrelService|$prefix/bin/TavrelService|" "$folder/registry.hive" ||
    fail "$member could not change the registration"
grep -qF "$prefix/bin/TavrelService" "$folder/registry.hive" || fail "the registration was not changed: $image"
refused root "$work/prefix2.out" timeout 60 env TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$prefix/bin/TavrelService" -debug
grep -q "runuser" "$work/prefix2.out" && { cat "$work/prefix2.out"; fail "a line for root names a program nobody vouches for"; }
grep -q "is not one of the lab's installed programs" "$work/prefix2.out" ||
    { cat "$work/prefix2.out"; fail "the message does not say the program is not the lab's"; }
lab_as $member sed -i "s|$prefix/bin/TavrelService|$build/bin/TavrelService|" "$folder/registry.hive"

echo "== the command the message names, as written"
command=$(grep -A1 "Start it, as root, with:" "$work/root.out" | tail -n 1)
case "$command" in
    "runuser -u $owner -- setsid -f sh -c 'umask 007; exec env TAVREL_HOME=$folder "*" -service </dev/null >>$folder/service.out 2>&1'") ;;
    *) cat "$work/root.out"; fail "the message does not name the runuser command: $command" ;;
esac
before=$(connected)
COMPUTERNAME=LABPC bash -c "$command" >"$work/service.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    [ "$(connected)" -gt "$before" ] && break
    sleep 0.1
done
[ "$(connected)" -gt "$before" ] || { cat "$work/service.out"; fail "the named command did not start the service"; }
service_pid=$(head -n 1 "$folder/run/TavrelService.lock")
[ "$(ps -o user= -p "$service_pid" | tr -d ' ')" = $owner ] || fail "the service does not run as $owner"

echo "== $member asks the service to stop, then $owner"
control() {
    local user=$1 who=$2
    if ! lab_as "$user" TAVREL_HOME="$folder" TAVREL_LAB_CONTROL="$who" "$build/tests/servicehost_tests" \
        --gtest_filter='LabControl.*' >"$work/control-$who.out" 2>&1; then
        cat "$work/control-$who.out"
        fail "the control requests of $user did not go as they should"
    fi
    grep -q "\[  PASSED  \] 1 test" "$work/control-$who.out" || { cat "$work/control-$who.out"; fail "no control test ran"; }
}
control $member member
kill -0 "$service_pid" 2>/dev/null || fail "$member stopped the service"
grep -q "refused.*$member" "$log" || { tail -n 5 "$log"; fail "the refused stop is not logged with the account"; }
control $owner owner
for _ in $(seq 100); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$service_pid" 2>/dev/null && fail "the owner's stop request did not stop the service"
grep -qx root "$ran" && fail "a task command ran as root"
grep -qx $member "$ran" && fail "a task command ran as $member"
echo "lab service owner test passed"
