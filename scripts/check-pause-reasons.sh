#!/usr/bin/env bash
# Every pause the service makes says why in the task's note: each call of
# PauseTask in the service's code passes its reason, and the pause that
# keeps the note as it is (pauseAsAsked, the user's own) is made only where
# the user's request is handled.
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
folders=("$root/jobs" "$root/search" "$root/servicehost" "$root/servicecore")
fail=0
calls=$(grep -rn --include='*.cpp' 'PauseTask(' "${folders[@]}" | grep -v '/tests/' | grep -v 'void clsJob::PauseTask' | wc -l)
if [ "$calls" -lt 20 ]; then
  echo "only $calls pauses found under $root: the scan looks in the wrong place"
  fail=1
fi
while IFS= read -r hit; do
  echo "a pause without its reason: $hit"
  fail=1
done < <(grep -rnE --include='*.cpp' 'PauseTask\(\s*(\)|QString\(\)\s*\)|\{\}\s*\)|""\s*\))' "${folders[@]}" | grep -v '/tests/')
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  from=$((line > 8 ? line - 8 : 1))
  if ! sed -n "${from},${line}p" "$file" | grep -qE 'PleasePause|askPause\(\)|Request::Pause|pauseRequested\(\)|dropPauseRequest\(\)'; then
    echo "a pause without a note away from the user's request: $hit"
    fail=1
  fi
done < <(grep -rn --include='*.cpp' 'pauseAsAsked()' "${folders[@]}" | grep -v '/tests/' | grep -v 'clsJob::pauseAsAsked')
[ "$fail" -eq 0 ] && echo "every pause of the service gives its reason ($calls calls)"
exit "$fail"
