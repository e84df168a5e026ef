#!/usr/bin/env bash
# check-layering-test.sh: the guard rule of check-layering.sh, and its rule
# that the service's tests reach no client code, catch what they are there to
# catch. A small tree of planted handlers, includes and links, some that break
# a rule and some that keep it, must give exactly the faults expected.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/client" "$tree/status/forms" "$tree/status/tests"

cat >"$tree/client/Planted.cpp" <<'CPP'
void planted() {
    connect(a, &A::done, this, [this] { go(); });                      // 2: no guard
    connect(a, &A::done, [this] { go(); });                            // 3: neither guard nor context
    connect(a, &A::done, guarded(QStringLiteral("x"), [this] { go(); }));  // 4: no context
    connect(a, &A::done, this, guarded(QStringLiteral("x"), [this] {
        connect(b, &B::done, this, [this] { go(); });                  // 6: the inner one has no guard
    }));
    connect(a, &A::done, this, &Planted::go);                          // 8: a handler of ours, no guard
    QTimer::singleShot(0, this, [this] { go(); });                     // 9: no guard
    QTimer::singleShot(0, guarded(QStringLiteral("x"), [this] { go(); }));  // 10: no context
    QMetaObject::invokeMethod(this, [this] { go(); }, Qt::QueuedConnection);  // 11: no guard
    connect(a, &A::done, b, &QDialog::accept);                         // Qt's own slot
    connect(a, &A::done, this,
            guarded(QStringLiteral("a, \"b\" (c"), [this](int i) { go(i); }));  // a quoted comma and bracket
    connect(&timer, &QTimer::timeout, this, [this] { timerGuard_.run([this] { go(); }); });
    QTimer::singleShot(0, Qt::PreciseTimer, this, guarded(QStringLiteral("x"), [this] { go(); }));
    disconnect(a, &A::done, this, nullptr);
    // connect(a, &A::done, [this] { go(); });  a comment is no call
    /* QTimer::singleShot(0, [] {}); */
    const char* text = "connect(a, b, [] {})";
}
CPP
cat >"$tree/status/forms/Planted.cpp" <<'CPP'
void Page::build() {
    connect(box, &QCheckBox::clicked, this, [this](bool on) { set(on); });  // 2: no guard
}
CPP
# Tests connect as they need.
cp "$tree/status/forms/Planted.cpp" "$tree/status/tests/Planted.cpp"

# The service's tests reach no client code, by an include or a link.
mkdir -p "$tree/jobs/tests"
printf '#include "servicecore/TaskDb.h"\n#include "clientcore/TaskDbSchema.h"\n' >"$tree/jobs/tests/Planted.cpp"
cat >"$tree/jobs/CMakeLists.txt" <<'CMAKE'
tavrel_library(jobs search convert)
tavrel_tests(jobs standins clientcore)
target_link_libraries(jobs_tests PRIVATE
  servicecore status Qt6::Core)
CMAKE
expected_layers='jobs/tests/Planted.cpp:2: includes "clientcore/TaskDbSchema.h" (clientcore)
jobs/CMakeLists.txt: the tests of jobs link clientcore (clientcore)
jobs/CMakeLists.txt: the tests of jobs link status (status)'

# The job's steps name no clsJob; the job's own files may.
cat >"$tree/jobs/JobWiff.cpp" <<'CPP'
#include "jobs/clsJob.h"
bool clsJob_Pondrel(const ImportStepTools& t);  // a step's old name is no job
void convert(clsJob& job);
// a comment may say clsJob
CPP
printf '#include "jobs/clsJob.h"\nvoid clsJob::Take_Action() {}\n' >"$tree/jobs/JobStepMachine.cpp"
expected_steps='jobs/JobWiff.cpp:1: a step names clsJob
jobs/JobWiff.cpp:3: a step names clsJob'

expected="client/Planted.cpp:2: connect() runs a handler without guarded()
client/Planted.cpp:3: connect() runs a handler without guarded()
client/Planted.cpp:3: connect() names no context object for its handler
client/Planted.cpp:4: connect() names no context object for its handler
client/Planted.cpp:6: connect() runs a handler without guarded()
client/Planted.cpp:8: connect() runs a handler without guarded()
client/Planted.cpp:9: singleShot() runs a handler without guarded()
client/Planted.cpp:10: singleShot() names no context object for its handler
client/Planted.cpp:11: invokeMethod() runs a handler without guarded()
status/forms/Planted.cpp:2: connect() runs a handler without guarded()"

set +e
output=$(bash "$here/check-layering.sh" "$tree" 2>&1)
status=$?
set -e
found=$(grep -o '^[^;]*() [a-z][^;]*' <<<"$output" | sort)
if [[ $status -eq 0 || $found != "$(sort <<<"$expected")" ]]; then
  echo "check-layering.sh (status $status) reported:"
  echo "$output"
  echo "expected the faults:"
  echo "$expected"
  exit 1
fi
layers=$(grep -E ': includes "|: the tests of ' <<<"$output" | sed 's/;.*//' | sort)
if [[ $layers != "$(sort <<<"$expected_layers")" ]]; then
  echo "check-layering.sh reported:"
  echo "$output"
  echo "expected the layering faults:"
  echo "$expected_layers"
  exit 1
fi
steps=$(grep ': a step names' <<<"$output" | sed 's/;.*//' | sort)
if [[ $steps != "$(sort <<<"$expected_steps")" ]]; then
  echo "check-layering.sh reported:"
  echo "$output"
  echo "expected the step faults:"
  echo "$expected_steps"
  exit 1
fi
echo "guard, test layering and step rules: every planted fault caught, nothing else"
