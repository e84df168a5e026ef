#!/usr/bin/env bash
# shared-folder-service-test.sh BUILD_DIR SOURCE_DIR
#
# Two accounts of one lab group share a program folder (mode 2770), as the
# README sets it up. The second one plants a command as the service's
# ImagePath in registry.hive: the first one's client, finding no service,
# asks the service manager for the unit and never runs the planted command.
# And a start under the second account (an administrator trying it, say) is
# refused and never locks the service's own account out afterwards, nor does
# a lock file of that account's at the place of the service's own. Runs as root
# (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: shared-folder-service-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: shared-folder-service-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in Tavrel TavrelService sorvex-sim demo-setup; do
    [ -x "$build/bin/$program" ] || skip "$build/bin/$program is not built"
done
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin shared-folder-test tvlabx 2
service_user=tvlabx1
other_user=tvlabx2
for user in $service_user $other_user; do
    lab_as "$user" test -x "$build/bin/TavrelService" || skip "$user cannot run the programs in $build/bin"
done

lab_start_sim "$build"
lab_as $service_user TAVREL_HOME="$folder" "$build/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" >/dev/null ||
    fail "demo-setup failed in $folder"
log=$folder/Sorvex_Tavrel_Event_Log.csv
# run_service USER: the foreground service as USER, until it has connected
# (or ended); its pid in $service_pid.
run_service() { lab_run_service "$build" "$1" "$1"; }
stop_service() { lab_stop_service; }

echo "== a start under another account, then the service's own"
# The other account is refused at once (the folder is not its own) and
# leaves nothing behind.
status=0
lab_as $other_user TAVREL_HOME="$folder" COMPUTERNAME=LABPC timeout 60 "$build/bin/TavrelService" -debug \
    >"$work/service-$other_user.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/service-$other_user.out"; fail "a start under $other_user ended with status $status"; }
run_service $service_user
stop_service
# The computer's lock on the task database is the service account's alone,
# in run/: no other account can open it, and so none can hold it.
lock=$(ls "$folder"/run/TaskDB.mdb-*.lock 2>/dev/null | head -n 1)
[ -n "$lock" ] || fail "no session lock file was made in $folder/run"
[ "$(stat -c '%U %a' "$lock")" = "$service_user 600" ] || fail "$lock is $(stat -c '%U:%G %a' "$lock"), not the service account's alone"
# Another account's file in its place (root's hand, an older program): replaced.
chown $other_user "$lock"
chmod 600 "$lock"
run_service $service_user
stop_service
grep -q "Cannot open the lock file" "$work"/service-*.out && fail "a service was locked out by the lock file"

echo "== a command planted as ImagePath"
lab_as $other_user TAVREL_HOME="$folder" "$build/bin/TavrelService" -install -silent >/dev/null 2>&1 || true
planted=$work/planted
chmod 1777 "$work"
sed -i "s|^\"ImagePath\"=expand_sz:.*|\"ImagePath\"=expand_sz:\"/usr/bin/touch $planted\"|" "$folder/registry.hive"
grep -q "touch $planted" "$folder/registry.hive" || fail "the command could not be planted in registry.hive"
# The service manager here only records what it is asked, and refuses.
fake=$work/fake-bin
mkdir "$fake"
cat >"$fake/systemctl" <<SH
#!/bin/sh
echo "\$*" >>"$work/systemctl.calls"
echo "Failed to start unit: Access denied" >&2
exit 4
SH
chmod 755 "$fake/systemctl"
touch "$work/systemctl.calls"
chmod 666 "$work/systemctl.calls"
LAB_PATH="$fake:$PATH" lab_spawn "$work/client.out" $service_user TAVREL_HOME="$folder" QT_QPA_PLATFORM=offscreen \
    COMPUTERNAME=LABPC "$build/bin/Tavrel"
client_pid=$lab_pid
pids+=("$client_pid")
for _ in $(seq 600); do
    grep -q "start sorvex-tavrel-service.service" "$work/systemctl.calls" && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
[ -e "$planted" ] && fail "the client ran the command planted in registry.hive"
grep -q "start sorvex-tavrel-service.service" "$work/systemctl.calls" ||
    { cat "$work/client.out"; fail "the client did not ask the service manager to start the unit"; }
echo "shared folder service test passed"
