# Sourced by root-only tests (bash) that need a lab's accounts: a group and
# its members sharing one program folder (mode 2770), as the README sets up.
#
#   lab_accounts_setup PREFIX COUNT FOLDER   makes the group PREFIX, the users
#       PREFIX1..PREFIXCOUNT in it (PREFIX1 owns FOLDER, the service's account)
#       and FOLDER itself; returns 77 with the reason on stdout when it cannot
#       (not root, tools missing, a name taken already: nothing is changed).
#   lab_outsider NAME   makes the user NAME outside the group, with a group
#       of its own and a private home like the others' (after setup; 77 with
#       the reason when the name is taken).
#   lab_as USER COMMAND...   runs COMMAND as USER with Debian's default umask
#       022 (what a lab user's session has; the programs must share what they
#       make whatever the umask), HOME set to a private folder of that user
#       and no root left behind; COMMAND may start with NAME=VALUE words for
#       its environment.
#   lab_spawn OUTPUT USER COMMAND...   the same in the background, output to
#       the file OUTPUT; the program's own process id is left in $lab_pid.
#   lab_accounts_cleanup     removes what setup made (call it from a trap).
#
# For a test script that defines skip and fail:
#   lab_test_begin NAME PREFIX COUNT   a scratch folder $work
#       (/tmp/tavrel-NAME.*), the program folder $folder = $work/lab owned by
#       PREFIX1, the accounts PREFIX1..PREFIXCOUNT (skipped with the reason
#       when they cannot be made), and at exit the end of every process the
#       test started ($pids) or the accounts run, the accounts and $work.
#   lab_need_built BUILD_DIR PROGRAM...   skipped unless each PROGRAM (a
#       path below BUILD_DIR) is built.
#   lab_can_run PROGRAM USER...   skipped unless each USER may run PROGRAM
#       (a build tree in a private home is out of their reach).
#   lab_start_sim BUILD_DIR   starts the simulated server; its port in $port,
#       its process among $pids.
#   lab_demo_folder BUILD_DIR OWNER   the simulated server and a demo program
#       folder set up by OWNER in $folder (computer LABPC); the event log's
#       path in $log.
#   lab_run_service BUILD_DIR OWNER WHAT [NAME=VALUE...]   the foreground
#       service of $folder as OWNER (with NAME=VALUE in its environment),
#       until it has connected to the task database (one more "Connected
#       to" in $log) or ended; its output in $work/service-WHAT.out, its
#       process in $service_pid. lab_stop_service ends it with SIGTERM
#       and fails unless it ends cleanly.
#   lab_hold OUTPUT USER KIND PATH...   USER holds a kernel lock (KIND posix
#       or ofd) on each PATH it can open or make, until the test ends; each
#       held one is listed in OUTPUT as "held PATH"; the holder's process id
#       in $lab_pid.

lab_accounts_group=
lab_accounts_users=()
lab_accounts_own_groups=()
lab_accounts_homes=

lab_accounts_setup() {
    local prefix=$1 count=$2 folder=$3 i
    [ "$(id -u)" -eq 0 ] || { echo "making accounts needs root"; return 77; }
    for tool in groupadd useradd userdel groupdel setpriv; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed"; return 77; }
    done
    getent group "$prefix" >/dev/null && { echo "the group $prefix exists already"; return 77; }
    for i in $(seq "$count"); do
        getent passwd "$prefix$i" >/dev/null && { echo "the user $prefix$i exists already"; return 77; }
    done
    groupadd "$prefix"
    lab_accounts_group=$prefix
    lab_accounts_homes=$(mktemp -d /tmp/lab-homes.XXXXXX)
    chmod 755 "$lab_accounts_homes"
    for i in $(seq "$count"); do
        useradd --no-create-home --home-dir "$lab_accounts_homes/$prefix$i" --gid "$prefix" \
            --shell /usr/sbin/nologin "$prefix$i"
        lab_accounts_users+=("$prefix$i")
        install -d -o "$prefix$i" -g "$prefix" -m 700 "$lab_accounts_homes/$prefix$i"
    done
    install -d -o "${prefix}1" -g "$prefix" -m 2770 "$folder"
}

lab_outsider() {
    local name=$1
    getent passwd "$name" >/dev/null && { echo "the user $name exists already"; return 77; }
    getent group "$name" >/dev/null && { echo "the group $name exists already"; return 77; }
    useradd --no-create-home --home-dir "$lab_accounts_homes/$name" --user-group --shell /usr/sbin/nologin "$name"
    lab_accounts_users+=("$name")
    lab_accounts_own_groups+=("$name")
    install -d -o "$name" -g "$name" -m 700 "$lab_accounts_homes/$name"
}

lab_as() {
    local user=$1
    shift
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    (umask 022 && exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env \
        env HOME="$home" XDG_RUNTIME_DIR="$home" PATH="${LAB_PATH:-$PATH}" "$@")
}

lab_pid=
lab_spawn() {
    local output=$1 user=$2
    shift 2
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    (umask 022 && exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env \
        env HOME="$home" XDG_RUNTIME_DIR="$home" PATH="${LAB_PATH:-$PATH}" "$@") >"$output" 2>&1 &
    lab_pid=$!
}

lab_accounts_cleanup() {
    local user group
    for user in "${lab_accounts_users[@]}"; do
        userdel "$user" 2>/dev/null || true
    done
    for group in "${lab_accounts_own_groups[@]}"; do
        getent group "$group" >/dev/null && groupdel "$group" 2>/dev/null || true
    done
    [ -n "$lab_accounts_group" ] && groupdel "$lab_accounts_group" 2>/dev/null || true
    [ -n "$lab_accounts_homes" ] && rm -rf "$lab_accounts_homes"
    lab_accounts_users=()
    lab_accounts_own_groups=()
    lab_accounts_group=
}

lab_test_cleanup() {
    set +e
    local pid user
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    for user in "${lab_accounts_users[@]}"; do pkill -KILL -u "$user" 2>/dev/null; done
    lab_accounts_cleanup
    rm -rf "$work"
}

lab_test_begin() {
    local name=$1 prefix=$2 count=$3 status=0
    work=$(mktemp -d "/tmp/tavrel-$name.XXXXXX")
    chmod 755 "$work"
    folder=$work/lab
    pids=()
    trap lab_test_cleanup EXIT
    lab_accounts_setup "$prefix" "$count" "$folder" >"$work/setup.out" || status=$?
    [ "$status" -eq 77 ] && skip "$(cat "$work/setup.out")"
    [ "$status" -eq 0 ] || fail "the accounts could not be made: $(cat "$work/setup.out")"
}

lab_need_built() {
    local build=$1 program
    shift
    for program in "$@"; do
        [ -x "$build/$program" ] || skip "$build/$program is not built"
    done
}

lab_can_run() {
    local program=$1 user
    shift
    for user in "$@"; do
        lab_as "$user" test -x "$program" || skip "$user cannot run $program"
    done
}

lab_start_sim() {
    "$1/bin/sorvex-sim" --port 0 >"$work/sim.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
    port=$(head -n 1 "$work/sim.out")
    case "$port" in ''|*[!0-9]*) cat "$work/sim.out"; fail "the simulated server did not start" ;; esac
}

lab_demo_folder() {
    lab_start_sim "$1"
    lab_as "$2" TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$1/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" \
        >"$work/demo-setup.out" 2>&1 || { cat "$work/demo-setup.out"; fail "demo-setup failed in $folder"; }
    log=$folder/Sorvex_Tavrel_Event_Log.csv
}

lab_hold() {
    local output=$1 user=$2 kind=$3 ready
    shift 3
    ready=$work/flags/$(basename "$output").ready
    install -d -m 1777 "$work/flags"
    [ -f "$work/hold.pl" ] || cat >"$work/hold.pl" <<'PERL'
use Fcntl;
$| = 1;
my ($ready, $kind) = (shift, shift);
my @held;
for my $path (@ARGV) {
    my ($fh, $type);
    if (sysopen($fh, $path, O_RDWR | O_CREAT, 0660)) { $type = F_WRLCK; }
    elsif (sysopen($fh, $path, O_RDONLY)) { $type = F_RDLCK; }
    else { next; }
    # struct flock: type, whence, start, length, pid (x86-64 and arm64 layout); 37: F_OFD_SETLK
    my $lock = pack('s s x4 q q i x4', $type, 0, 0, 0, 0);
    fcntl($fh, $kind eq 'ofd' ? 37 : F_SETLK, $lock) or next;
    push @held, $fh;
    print "held $path\n";
}
open(my $r, '>', $ready) or die; close($r);
sleep 600;
PERL
    chmod 644 "$work/hold.pl"
    lab_spawn "$output" "$user" perl "$work/hold.pl" "$ready" "$kind" "$@"
    pids+=("$lab_pid")
    for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
    [ -e "$ready" ] || { cat "$output"; fail "the lock holder of $user did not start"; }
}

lab_connected() {
    local n
    n=$(grep -c ",Connected to " "$log" 2>/dev/null) || true
    echo "${n:-0}"
}

lab_run_service() {
    local build=$1 owner=$2 what=$3 before
    shift 3
    before=$(lab_connected)
    lab_spawn "$work/service-$what.out" "$owner" TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen \
        "$@" "$build/bin/TavrelService" -debug
    service_pid=$lab_pid
    pids+=("$service_pid")
    for _ in $(seq 600); do
        [ "$(lab_connected)" -gt "$before" ] && return 0
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/service-$what.out"
    fail "the service did not start ($what)"
}

lab_stop_service() {
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "the service ended with status $? after SIGTERM"
}
