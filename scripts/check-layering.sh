#!/usr/bin/env bash
# check-layering.sh SOURCE_DIR [QTWIDGETS_INCLUDE_DIR]
#
# Fails when a source file includes a folder its own folder may not reach,
# when a library without forms uses or links Qt Widgets, when a library of
# the service's side links Qt Gui or a library its folder may not include, or
# when a handler the client connects has no handler guard or no context
# object, or when a file of the job's steps in jobs/ names the job's class. The layers, lowest first (each may include what stands to its left):
#   platform <- common <- filteropts <- servicecore <- convert <- search <- jobs
#            <- servicehost
#   filteropts, common <- pondrel
#   common <- clientcore <- params;  clientcore <- status;
#   params, filteropts, clientcore <- taskeditor
# common/ is what both programs share; clientcore/ is what only the client
# uses (its globals, the task database as the client opens and upgrades it,
# its server requests, the service wake-up, the handler guard, the busy
# cursor), so nothing of the service's side reaches it and the service links
# no Qt Gui below servicehost, whose tray may.
# <folder>/forms may include its own folder, the cores that folder may
# include, clientcore and the shared window helpers in clientcore/forms,
# never another folder's forms. client/, tools/ and bench/ may include
# anything. A folder's tests/ and fuzz/ follow the rules of the folder they
# test, and its test program links what that folder may link (and the
# stand-ins): the service's tests make their task databases with common's
# maker and wake the service as any program may, so no client code is in
# them; a test of the client's side of the service is the client's.
set -euo pipefail

src=${1:?usage: check-layering.sh SOURCE_DIR [QTWIDGETS_INCLUDE_DIR]}
widgets_dir=${2:-}
cd "$src"

declare -A may=(
  [platform]=""
  [common]="platform"
  [filteropts]="common platform"
  [servicecore]="filteropts common platform"
  [convert]="servicecore filteropts common platform"
  [search]="convert servicecore filteropts common platform"
  [jobs]="search convert servicecore filteropts common platform"
  [servicehost]="jobs search convert servicecore filteropts common platform"
  [pondrel]="filteropts common platform"
  [clientcore]="common platform"
  [params]="clientcore common platform"
  [taskeditor]="params filteropts clientcore common platform"
  [status]="clientcore common platform"
)

# The client's own folders: they (and every forms/ folder) may link Qt Gui;
# the service's side links it only in servicehost, for the tray.
declare -A client_side=([clientcore]=1 [params]=1 [taskeditor]=1 [status]=1)

# The layer a path belongs to: "X", "X/forms", or "*" for folders without rules.
unit_of() {
  local path=$1 top rest
  top=${path%%/*}
  rest=${path#*/}
  case $top in
    client | tools | bench) echo "*"; return ;;
  esac
  if [[ $rest == forms/* ]]; then echo "$top/forms"; else echo "$top"; fi
}

allowed() {
  local unit=$1
  if [[ $unit == */forms ]]; then
    local core=${unit%/forms}
    echo "$unit $core ${may[$core]-} clientcore clientcore/forms"
  else
    echo "$unit ${may[$unit]-}"
  fi
}

# Qt Widgets headers by name (<QWidget>, <QtWidgets/...>).
declare -A widget_header=()
if [[ -n $widgets_dir && -d $widgets_dir ]]; then
  for f in "$widgets_dir"/Q*; do
    n=${f##*/}
    [[ $n == *.* ]] || widget_header[$n]=1
  done
fi

# Every source file of the tree (a checkout without git: every file but the build's).
source_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp'
  else
    find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's#^\./##'
  fi
}

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

while IFS= read -r file; do
  unit=$(unit_of "$file")
  [[ $unit == "*" ]] && continue
  core=${unit%/forms}
  if [[ -z ${may[$core]+x} ]]; then
    fail "$file: folder '$core' has no place in the layering; add it to scripts/check-layering.sh"
    continue
  fi
  ok=" $(allowed "$unit") "
  in_tests=0
  [[ $file == */tests/* || $file == */testsupport/* || $file == */fuzz/* ]] && in_tests=1
  while IFS=: read -r line text; do
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      [[ $target == */* ]] || continue  # beside the file
      tunit=$(unit_of "$target")
      [[ $tunit == "*" && $in_tests == 1 ]] && continue  # tests may start tools
      if [[ $ok != *" $tunit "* ]]; then
        fail "$file:$line: includes \"$target\" ($tunit); $unit may include: $(allowed "$unit")"
      fi
    elif [[ $unit != */forms && $core != servicehost && $in_tests == 0 &&
            $text =~ \#[[:space:]]*include[[:space:]]*\<(QtWidgets/)?([A-Za-z]+)\> ]]; then
      header=${BASH_REMATCH[2]}
      if [[ -n ${BASH_REMATCH[1]} || -n ${widget_header[$header]+x} ]]; then
        fail "$file:$line: includes the widget header <$header>; widgets live in $core/forms"
      fi
    fi
  done < <(grep -n '#[[:space:]]*include' "$file" || true)
done < <(source_files)

# Every handler the client hands to Qt runs inside the handler guard and dies
# with its receiver: nothing a handler throws may end the client, and no
# handler may run on an object that is gone. In the client's code (client/,
# its cores and every forms/ folder) each connect(), QTimer::singleShot() and
# QMetaObject::invokeMethod() with a handler of ours wraps it in guarded() of
# clientcore/HandlerGuard.h (or runs it through a TimerGuard's run(); a
# connectGuarded() is no "connect(") and names a context object: connect()
# takes four arguments or more, singleShot() an object before its handler.
# A slot of Qt's own classes (&QDialog::accept) needs no guard.
# Prints "line: what is missing" for each call that breaks the rule.
unguarded_handlers() {
  LC_ALL=C awk '
    { src = src $0 "\n" }
    # Scanners over src from position i, counting lines in line.
    function skip_literal(q,    c) {  # at an opening quote: past its closing one
      i++
      while (i <= n) {
        c = substr(src, i, 1)
        if (c == "\\") { i += 2; continue }
        if (c == "\n") line++
        i++
        if (c == q) return
      }
    }
    function skip_comment() {  # at "/": past a comment, 1 when there was one
      if (substr(src, i, 2) == "//") { while (i <= n && substr(src, i, 1) != "\n") i++; return 1 }
      if (substr(src, i, 2) == "/*") {
        i += 2
        while (i <= n && substr(src, i, 2) != "*/") { if (substr(src, i, 1) == "\n") line++; i++ }
        i += 2
        return 1
      }
      return 0
    }
    # At the "(" of a call: its arguments into args (trimmed), their count returned.
    function read_args(args,    depth, c, nargs, from, k) {
      depth = 0; nargs = 0; args[1] = ""
      while (i <= n) {
        c = substr(src, i, 1)
        if (c == "/" && skip_comment()) continue
        if (c == "\"" || c == "\x27") { from = i; skip_literal(c); args[nargs + 1] = args[nargs + 1] substr(src, from, i - from); continue }
        if (c == "\n") line++
        i++
        if (c == "(" || c == "[" || c == "{") { if (++depth == 1) continue }
        else if (c == ")" || c == "]" || c == "}") { if (--depth == 0) break }
        else if (depth == 1 && c == ",") { args[++nargs + 1] = ""; continue }
        args[nargs + 1] = args[nargs + 1] c
      }
      nargs++
      for (k = 1; k <= nargs; k++) gsub(/^[ \t\n]+|[ \t\n]+$/, "", args[k])
      return nargs
    }
    function check_call(name, at,    args, nargs, handler, guard, context, resume, resumeLine) {
      resume = i + 1; resumeLine = line
      nargs = read_args(args)
      if (name == "connect") { handler = args[nargs >= 4 ? 4 : 3]; context = nargs >= 4 }
      else if (name == "singleShot") { handler = args[nargs]; context = nargs >= 3 && !(nargs == 3 && args[2] ~ /^Qt::/) }
      else { handler = args[2]; context = 1 }
      guard = handler ~ /^(tavrel::)?guarded\(/ || handler ~ /^&Q[A-Z][A-Za-z0-9_]*::[A-Za-z0-9_]+$/ ||
              handler ~ /^\[[^]]*\][^{]*\{[ \t\n]*[A-Za-z0-9_]*[Gg]uard_?\.run\(/
      if (!guard) print at ": " name "() runs a handler without guarded()"
      if (!context) print at ": " name "() names no context object for its handler"
      # The calls inside its arguments are looked at too.
      i = resume; line = resumeLine
    }
    END {
      n = length(src); i = 1; line = 1
      while (i <= n) {
        c = substr(src, i, 1)
        if (c == "\n") { line++; i++; continue }
        if (c == "/" && skip_comment()) continue
        if (c == "\"" || c == "\x27") { skip_literal(c); continue }
        if (c ~ /[A-Za-z_]/) {
          from = i
          while (i <= n && substr(src, i, 1) ~ /[A-Za-z0-9_]/) i++
          word = substr(src, from, i - from)
          if (word == "connect" || word == "singleShot" || word == "invokeMethod") {
            j = i
            while (j <= n && substr(src, j, 1) ~ /[ \t]/) j++
            if (substr(src, j, 1) == "(") { i = j; check_call(word, line) }
          }
          continue
        }
        i++
      }
    }' "$1"
}
while IFS= read -r file; do
  [[ $file != */tests/* ]] || continue
  case $file in
    client/* | clientcore/* | params/* | taskeditor/* | status/* | */forms/*) ;;
    *) continue ;;
  esac
  while IFS= read -r fault; do
    fail "$file:$fault; wrap it in guarded() of clientcore/HandlerGuard.h, tied to its receiver"
  done < <(unguarded_handlers "$file")
done < <(source_files)

# The link lines follow the same layers: a library links only the libraries of
# the folders it may include (so nothing of the client's reaches the service's
# side through another library), no library without forms links Widgets (the
# service's tray is in servicehost), and none of the service's side below
# servicehost links Qt Gui. The library of folder X is "X", that of X/forms
# "X_forms"; names with "::" are packages' targets.
unit_of_library() {
  if [[ $1 == *_forms ]]; then echo "${1%_forms}/forms"; else echo "$1"; fi
}
link_line() {  # the call's first argument and what it links, from CALL(...) in the file
  awk -v call="$2" '$0 ~ "^[[:space:]]*" call "\\(" { inside = 1 }
       inside { text = text " " $0; if ($0 ~ /\)/) exit }
       END { sub(".*" call "\\(", "", text); sub(/\).*/, "", text); print text }' "$1"
}
# What the folder's test program links besides its library: tavrel_tests(X ...)
# and any target_link_libraries(X_tests ...), keywords left out.
test_links() {
  local name=$2
  read -r -a extra <<<"$(link_line "$1" tavrel_tests)"
  echo "${extra[@]:1}"
  awk -v target="${name}_tests" '
    $0 ~ "^[[:space:]]*target_link_libraries\\([[:space:]]*" target "[[:space:]]" { inside = 1 }
    inside { text = text " " $0; if ($0 ~ /\)/) { sub(/.*target_link_libraries\(/, "", text); sub(/\).*/, "", text)
                                                   print text; text = ""; inside = 0 } }' "$1" |
    while read -r -a words; do
      for w in "${words[@]:1}"; do
        case $w in PRIVATE | PUBLIC | INTERFACE) ;; *) echo "$w" ;; esac
      done
    done
}
for core in "${!may[@]}"; do
  for unit in "$core" "$core/forms"; do
    cm=$unit/CMakeLists.txt
    [[ -f $cm ]] || continue
    read -r -a names <<<"$(link_line "$cm" tavrel_library)"
    ((${#names[@]})) || continue
    ok=" $(allowed "$unit") "
    for dep in "${names[@]:1}"; do
      case $dep in
        Qt6::Widgets)
          if [[ $unit != */forms && $core != servicehost ]]; then
            fail "$cm: the library $core links Qt6::Widgets; widgets belong in $core/forms"
          fi
          ;;
        Qt6::Gui)
          if [[ $unit != */forms && $core != servicehost && -z ${client_side[$core]+x} ]]; then
            fail "$cm: the library $core links Qt6::Gui; below servicehost the service links no Gui"
          fi
          ;;
        *::*) ;;
        *)
          dunit=$(unit_of_library "$dep")
          if [[ $ok != *" $dunit "* ]]; then
            fail "$cm: the library ${names[0]} links $dep ($dunit); $unit may include: $(allowed "$unit")"
          fi
          ;;
      esac
    done
    for dep in $(test_links "$cm" "${names[0]}"); do
      case $dep in
        *::* | standins | testsupport) ;;
        *)
          dunit=$(unit_of_library "$dep")
          if [[ $ok != *" $dunit "* ]]; then
            fail "$cm: the tests of ${names[0]} link $dep ($dunit); $unit may include: $(allowed "$unit")"
          fi
          ;;
      esac
    done
  done
done

# The job's steps are handed what they work with (SearchStepTools,
# ImportStepTools) and answer through the narrow outcomes interfaces of
# jobs/JobSteps.h: no file of theirs names the job's class, so no step holds
# the job or takes it at a call.
while IFS= read -r file; do
  case $file in
    jobs/tests/*) continue ;;
    jobs/SearchSteps* | jobs/ImportSteps* | jobs/JobSteps.* | jobs/JobImportContext.* | jobs/JobVendorImports.* | \
      jobs/JobWiff.* | jobs/JobSampleLists.* | jobs/JobQuellmark* | jobs/JobMerge.* | jobs/JobWatchedFolders.* | \
      jobs/JobFolderLook.* | jobs/JobFolderWalk.*) ;;
    *) continue ;;
  esac
  while IFS=: read -r line _; do
    fail "$file:$line: a step names clsJob; it takes its tools and answers through its outcomes (jobs/JobSteps.h)"
  done < <(sed 's#//.*##' "$file" | grep -nE '(^|[^A-Za-z0-9_])clsJob([^A-Za-z0-9_]|$)' || true)
done < <(source_files)

if ((failures)); then
  echo "$failures layering fault(s)"
  exit 1
fi
echo "layering: every include and link within its layer"
