#!/usr/bin/env bash
# lab-member-startup-test.sh BUILD_DIR SOURCE_DIR
#
# The client's start with the lab's service down, as a lab member and as the
# service's owner: one box, Enter goes on, a member is given the line to pass
# on to an administrator and the owner the line to run. Then, the service
# running, a member's Preferences Save that needs it restarted. client_tests'
# LabMemberStartup tests run as each account; this script (root) makes the
# accounts and runs the service as its owner. Exits 77 (skipped) unless root.
set -euo pipefail

build=$(cd "${1:?usage: lab-member-startup-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-member-startup-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"
lab_need_built "$build" bin/TavrelService bin/sorvex-sim bin/demo-setup tests/client_tests

lab_test_begin lab-member-startup tvlabst 2
service_user=tvlabst1
member=tvlabst2
lab_can_run "$build/tests/client_tests" $service_user $member
lab_demo_folder "$build" $service_user

run_client() {
    local user=$1 role=$2 filter=$3 out=$work/client-$1-$3.out
    lab_as "$user" TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen TAVREL_BIN="$build/bin" \
        TAVREL_LAB_STARTUP_ROLE="$role" TAVREL_LAB_SERVICE_USER=$service_user \
        "$build/tests/client_tests" --gtest_filter="LabMemberStartup.$filter" >"$out" 2>&1 ||
        { cat "$out"; fail "$user's client test $filter failed"; }
    grep -q "\[  PASSED  \] 1 test" "$out" || { cat "$out"; fail "$user's client test $filter did not run"; }
}

echo "== the service down: $member's and $service_user's start-up"
run_client $member member 'WithTheServiceDown*'
run_client $service_user owner 'WithTheServiceDown*'

echo "== the service running: $member's Preferences Save"
lab_run_service "$build" $service_user startup-test
run_client $member member 'AMembersSave*'
if pgrep -u $member -f TavrelService >/dev/null; then
    fail "a service program runs as $member: $(pgrep -a -u $member -f TavrelService)"
fi
echo "lab member startup test passed"
