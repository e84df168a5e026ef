#!/usr/bin/env bash
# lab-client-start-test.sh BUILD_DIR SOURCE_DIR
#
# Two members of a lab's group share a program folder (mode 2770) under
# Debian's default umask 022. What the second member plants there never
# keeps the first from starting the real client:
#  - a lock file at the first member's client lock of the shared folder,
#    held by a process of the second;
#  - a task whose label is 30 MB long: the first member's client starts in
#    no more memory than 300 MB.
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-client-start-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-client-start-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in Tavrel sorvex-sim demo-setup; do
    [ -x "$build/bin/$program" ] || skip "$build/bin/$program is not built"
done
for tool in sqlite3 perl sha256sum timeout head; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /usr/bin/time ] || skip "/usr/bin/time is not installed"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-client tvcli 3
service_user=tvcli1
ann=tvcli2
bob=tvcli3
for user in $ann $bob; do
    lab_as "$user" test -x "$build/bin/Tavrel" || skip "$user cannot run the programs in $build"
done

lab_start_sim "$build"
lab_as $service_user TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$build/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" \
    >"$work/demo-setup.out" 2>&1 || { cat "$work/demo-setup.out"; fail "demo-setup failed in $folder"; }

# client_starts USER WHAT: the real client's whole start-up as USER, which
# pictures its window and ends by itself; its largest size in kB in $rss.
client_starts() {
    local user=$1 what=$2 home picture
    home=$(getent passwd "$user" | cut -d: -f6)
    picture=$home/$what.png
    if ! lab_as "$user" TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen TAVREL_SCREENSHOT="$picture" \
        /usr/bin/time -f "rss %M" -o "$home/time-$what.out" timeout 120 "$build/bin/Tavrel" -debug \
        >"$work/client-$what.out" 2>&1 </dev/null; then
        [ "${2#linked}" != "$2" ] && return 1  # a box that names a link stops it
        cat "$work/client-$what.out"
        fail "the client of $user ($what) did not start and end by itself"
    fi
    [ -s "$picture" ] || { cat "$work/client-$what.out"; fail "the client of $user ($what) pictured no window"; }
    rss=$(sed -n 's/^rss //p' "$home/time-$what.out")
}

echo "== $bob holds a lock planted at $ann's client lock of the shared folder"
client_starts $ann first
hash=$(printf '%s\n%s' $ann "$folder" | sha256sum | cut -c1-16)
# Where it once lay, run/, is the service's alone now: beside it.
planted=$folder/tavrel-client-$hash.lock
rm -f "$planted"
cat >"$work/hold.pl" <<'PERL'
use Fcntl;
my ($path, $ready) = @ARGV;
sysopen(my $fh, $path, O_RDWR | O_CREAT, 0660) or die "open $path: $!";
# struct flock: type, whence, start, length, pid (x86-64 and arm64 layout)
my $lock = pack('s s x4 q q i x4', F_WRLCK, 0, 0, 0, 0);
fcntl($fh, F_SETLK, $lock) or die "lock $path: $!";
open(my $r, '>', $ready) or die; close($r);
sleep 600;
PERL
chmod 644 "$work/hold.pl"
install -d -m 1777 "$work/flags"
lab_spawn "$work/hold.out" $bob perl "$work/hold.pl" "$planted" "$work/flags/held"
pids+=("$lab_pid")
for _ in $(seq 100); do [ -e "$work/flags/held" ] && break; sleep 0.1; done
[ -e "$work/flags/held" ] || { cat "$work/hold.out"; fail "$bob could not plant and hold the lock"; }
client_starts $ann planted-lock
grep -q "another instance" "$work/client-planted-lock.out" && fail "the planted lock kept $ann out"

echo "== $bob writes a task label of 30 MB"
lab_as $bob perl -e 'print "UPDATE Sorvex_Tavrel_Tasks SET task_label = \x27", "L" x (30 << 20), "\x27;\n"' \
    >"$work/label.sql"
lab_as $bob sqlite3 "$folder/TaskDB.mdb" <"$work/label.sql" || fail "$bob could not write the label"
[ "$(sqlite3 "$folder/TaskDB.mdb" "SELECT max(length(task_label)) FROM Sorvex_Tavrel_Tasks")" -ge $((30 << 20)) ] ||
    fail "no label of 30 MB was written"
client_starts $ann long-label
[ "${rss:-0}" -lt 307200 ] || fail "the client of $ann took ${rss} kB to start with a label of 30 MB"
echo "== $bob links the folder's hive, default.par and server.dat to private files of $ann"
ann_home=$(getent passwd $ann | cut -d: -f6)
own=$ann_home/own
lab_as $ann mkdir -m 700 "$own"
for name in registry.hive default.par server.dat; do
    # A private copy with a secret of ann's in it.
    lab_as $ann sh -c 'umask 077 && { echo "; secret-of-$3"; cat "$1"; } >"$2"' - "$folder/$name" "$own/$name" $ann
    lab_as $bob sh -c 'mv "$1" "$1.real" && ln -s "$2" "$1"' - "$folder/$name" "$own/$name"
done
# linked NAME WHAT...: the client of ann (which may stop at a box that names
# the link) leaves the link NAME as it is and names it. Files it writes anew
# (the server's "server.dat" at every start) replace a link, never write
# through it.
linked() {
    client_starts $ann "linked-$1" || true
    [ -L "$folder/$1" ] || fail "the client of $ann replaced the link $folder/$1 by a file"
    grep -q "$folder/$1.*symbolic link" "$work/client-linked-$1.out" ||
        { cat "$work/client-linked-$1.out"; fail "the client of $ann does not name the link $folder/$1"; }
}
linked registry.hive
lab_as $bob sh -c 'rm "$1" && mv "$1.real" "$1"' - "$folder/registry.hive"
linked default.par
for name in registry.hive default.par server.dat; do
    [ "$(stat -c %a "$own/$name")" = 600 ] && grep -q "secret-of-$ann" "$own/$name" ||
        fail "the private $own/$name of $ann was changed"
done
grep -rlsq "secret-of-$ann" "$folder" && fail "a private file of $ann was copied into the folder: $(grep -rls "secret-of-$ann" "$folder")"
lab_as $bob sh -c 'rm "$1" && mv "$1.real" "$1"' - "$folder/default.par"
echo "lab client start test passed"
