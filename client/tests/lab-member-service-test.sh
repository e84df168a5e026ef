#!/usr/bin/env bash
# lab-member-service-test.sh BUILD_DIR SOURCE_DIR
#
# A lab member's client while the lab's service (run by the folder's owner)
# is stopped with SIGSTOP, continued, killed and started again: client_tests'
# LabMemberService test runs as the member and asks, through files in a
# folder of the test, for each signal, which this script (root) sends, since
# a member may not signal the service. The client shows no box, says the
# same thing in the status line and the tree the whole time, goes on
# refreshing, and names whom to ask. Runs as root (it makes the accounts);
# exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-member-service-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-member-service-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"
lab_need_built "$build" bin/TavrelService bin/sorvex-sim bin/demo-setup tests/client_tests

lab_test_begin lab-member-service tvlabs 2
service_user=tvlabs1
member=tvlabs2
lab_can_run "$build/tests/client_tests" $service_user $member

lab_demo_folder "$build" $service_user
start_service() { lab_run_service "$build" $service_user member-test TAVREL_HEARTBEAT_SECONDS=1; }
start_service

# The service manager here only refuses (a lab member may not start the unit).
fake=$work/fake-bin
mkdir "$fake"
printf '#!/bin/sh\necho "Failed to start unit: Access denied" >&2\nexit 4\n' >"$fake/systemctl"
chmod 755 "$fake/systemctl"

handshake=$work/handshake
install -d -o $member -m 700 "$handshake"
echo "== $member's client while the service is stopped and killed"
LAB_PATH="$fake:$PATH" lab_spawn "$work/client.out" $member TAVREL_HOME="$folder" COMPUTERNAME=LABPC \
    TAVREL_HEARTBEAT_SECONDS=1 QT_QPA_PLATFORM=offscreen TAVREL_BIN="$build/bin" \
    TAVREL_LAB_MEMBER_SERVICE_TEST="$handshake" \
    "$build/tests/client_tests" --gtest_filter='LabMemberService.*'
client_pid=$lab_pid
pids+=("$client_pid")
deadline=$((SECONDS + 600))
while kill -0 "$client_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { cat "$work/client.out"; fail "the member's client test did not end"; }
    if [ -s "$handshake/request" ]; then
        what=$(cat "$handshake/request")
        rm -f "$handshake/request"
        case "$what" in
            STOP|CONT) kill "-$what" "$service_pid" ;;
            KILL) kill -KILL "$service_pid"; wait "$service_pid" 2>/dev/null || true ;;
            START) start_service ;;
            *) fail "unknown request \"$what\"" ;;
        esac
        touch "$handshake/done-$what"
    fi
    sleep 0.1
done
status=0
wait "$client_pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/client.out"; fail "$member's client test failed"; }
grep -q "\[  PASSED  \] 1 test" "$work/client.out" || { cat "$work/client.out"; fail "the client test did not run"; }
if pgrep -u $member -f TavrelService >/dev/null; then
    fail "a service program runs as $member: $(pgrep -a -u $member -f TavrelService)"
fi
echo "lab member service test passed"
