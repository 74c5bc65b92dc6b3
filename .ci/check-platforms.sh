#!/usr/bin/env bash
# Builds the program and its companion tools for 64-bit Windows (mingw-w64,
# run under wine), 32-bit x86 (run natively) and big-endian s390x (run under
# qemu-user), feeds every build the same standard inputs and compares its
# standard output and exit status byte for byte with the native build/nibring:
# the known transcripts' inputs, every regression input and PLATFORM_INPUTS
# generated ones (default 2000, seed PLATFORM_SEED). The companion tools run
# fixed cases (tests/platforms/tool_cases.txt, and --help for each) against
# their native output; on Windows a text report has CR LF line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
root=$PWD
started=$(date +%s)

seed="${PLATFORM_SEED:-20261222}"
count="${PLATFORM_INPUTS:-2000}"
jobs="$(nproc)"

. .ci/wine-work.sh

# step TITLE: a section header with the seconds spent so far.
step() { echo ">> $1 [$(($(date +%s) - started)) s]"; }

step "builds: native (default preset), windows, i686, s390x"
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
for preset in windows i686 s390x; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >"$work/build-$preset.log" 2>&1 || {
    tail -n 40 "$work/build-$preset.log"
    echo "the $preset build failed" >&2
    exit 1
  }
done
# What each build installs: the program and every tool with an install rule.
for build in build build-windows build-i686 build-s390x; do
  cmake --install "$build" --prefix "$work/prefix-$build" >/dev/null
done

step "inputs (generator seed $seed, $count generated)"
mkdir -p "$work/in"
for f in tests/model/known/*.in; do cp "$f" "$work/in/known-$(basename "$f")"; done
for f in tests/regression/*; do cp "$f" "$work/in/regression-$(basename "$f").in"; done
build/tests/platforms/platform_inputs "$seed" "$count" "$work/in"
mapfile -t names < <(cd "$work/in" && LC_ALL=C ls | sed 's/\.in$//')
mapfile -t fixed < <(printf '%s\n' "${names[@]}" | grep -v '^gen-')
echo "   ${#names[@]} inputs: ${#fixed[@]} known and regression, $count generated"

# run_each NAME...: runs $RUN_WITH $RUN_PROGRAM <in/NAME.in >$RUN_OUT/NAME.out
# and keeps the status in NAME.status beside it.
run_each() {
  local name
  for name; do
    set +e
    $RUN_WITH "$RUN_PROGRAM" <"$work/in/$name.in" >"$RUN_OUT/$name.out" 2>/dev/null
    echo $? >"$RUN_OUT/$name.status"
    set -e
  done
}
export -f run_each
export work

# run_linux PLATFORM PROGRAM [RUNNER]: every input, split over the cores.
run_linux() {
  export RUN_OUT="$work/out-$1" RUN_PROGRAM=$2 RUN_WITH=${3:-}
  mkdir -p "$RUN_OUT"
  printf '%s\n' "${names[@]}" | xargs -P "$jobs" -n 100 bash -c 'run_each "$@"' _
}

# Wine: a lasting server, and the inputs in batches of one cmd.exe each, so
# that wine starts once per batch; standard input and output are files there.
run_windows() {
  mkdir -p "$work/out-windows" "$work/out-windows-pipe"
  cp "$work/prefix-build-windows/nibring.exe" "$work/"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot -i >/dev/null 2>&1 || true
  local per=$(((${#names[@]} + 2 * jobs - 1) / (2 * jobs)))
  local batch=0 i name
  for ((i = 0; i < ${#names[@]}; i += per)); do
    {
      printf '@echo off\r\n'
      for name in "${names[@]:i:per}"; do
        printf 'nibring.exe < "in\\%s.in" > "out-windows\\%s.out" 2> nul\r\n' "$name" "$name"
        printf '> "out-windows\\%s.status" echo %%ERRORLEVEL%%\r\n' "$name"
      done
    } >"$work/batch-$batch.bat"
    batch=$((batch + 1))
  done
  (cd "$work" && ls batch-*.bat | xargs -P "$jobs" -n 1 wine cmd /c >/dev/null 2>&1) || true
  # On a busy machine cmd.exe now and then fails to start the program
  # (status 9009, "not recognized"): that run, and only such a run, runs again.
  local again=0
  for name in $(cd "$work/out-windows" && grep -l '^9009' -- *.status 2>/dev/null | sed 's/\.status$//'); do
    again=$((again + 1))
    set +e
    wine "$work/nibring.exe" <"$work/in/$name.in" >"$work/out-windows/$name.out" 2>/dev/null
    echo $? >"$work/out-windows/$name.status"
    set -e
  done
  echo "   $again runs that cmd.exe could not start were run again"
  # The known and regression inputs once more, through pipes.
  for name in "${fixed[@]}"; do
    set +e
    cat "$work/in/$name.in" | wine "$work/nibring.exe" 2>/dev/null | cat >"$work/out-windows-pipe/$name.out"
    echo "${PIPESTATUS[1]}" >"$work/out-windows-pipe/$name.status"
    set -e
  done
}

hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | head -c 600; }

# summary DIR NAME...: "NAME checksum status" for each input, sorted, with
# one process per kind of file rather than per input (cmd.exe's echo ends the
# status with a blank and CR LF).
summary() {
  local dir=$1
  shift
  join -a 1 -e missing -o 0,1.2,2.2 \
    <(cd "$dir" && printf '%s.out\n' "$@" | xargs md5sum 2>/dev/null |
      sed 's/^\([0-9a-f]*\)  \(.*\)\.out$/\2 \1/' | sort) \
    <(cd "$dir" && printf '%s.status\n' "$@" | xargs awk '{ gsub(/[ \r]/, ""); n = FILENAME
        sub(/\.status$/, "", n); print n, $0 }' 2>/dev/null | sort)
}

# compare PLATFORM DIR NAME...: counts the inputs whose output and status
# match the native ones; prints the first few that differ, in hex.
failures=0
compare() {
  local platform=$1 dir=$2 name
  shift 2
  mapfile -t differing < <(join -a 1 -e missing -o 0,1.2,1.3,2.2,2.3 \
    <(summary "$work/out-native" "$@") <(summary "$dir" "$@") |
    awk '$2 != $4 || $3 != $5 { print $1 }')
  for name in "${differing[@]:0:5}"; do
    echo "   $platform differs on $name (generator seed $seed): status" \
      "$(tr -d ' \r\n' <"$dir/$name.status" 2>/dev/null), native $(cat "$work/out-native/$name.status")"
    echo "   input:  $(hex "$work/in/$name.in")"
    echo "   native: $(hex "$work/out-native/$name.out")"
    echo "   $platform: $(hex "$dir/$name.out" 2>/dev/null)"
  done
  echo "   $platform: $(($# - ${#differing[@]})) of $# inputs match the native program"
  [ "${#differing[@]}" -eq 0 ] || failures=$((failures + 1))
}

step "native"
run_linux native "$root/build/nibring"
step "i686"
run_linux i686 "$work/prefix-build-i686/bin/nibring"
compare i686 "$work/out-i686" "${names[@]}"
step "s390x under qemu-s390x-static"
run_linux s390x "$work/prefix-build-s390x/bin/nibring" qemu-s390x-static
compare s390x "$work/out-s390x" "${names[@]}"
step "windows under wine"
run_windows
compare "windows, files" "$work/out-windows" "${names[@]}"
compare "windows, pipes" "$work/out-windows-pipe" "${fixed[@]}"

step "windows: a transcript that cannot be written"
# msvcrt's fflush sets no errno on a full device: the message falls back.
for input in abcd refused; do
  set +e
  wine "$work/prefix-build-windows/nibring.exe" <"tests/model/known/$input.in" >/dev/full 2>"$work/full.err"
  got=$?
  set -e
  want=$(tr -d ' \r\n' <"tests/model/known/$input.status")
  [ "$want" = 0 ] && want=2
  err=$(grep -v '^wine:' "$work/full.err" | tr -d '\r')
  if [ "$got" = "$want" ] && [ "$err" = "nibring: cannot write the transcript: write error" ]; then
    echo "   $input to /dev/full: status $got, \"$err\""
  else
    echo "   $input to /dev/full: status $got (want $want), standard error \"$err\""
    failures=$((failures + 1))
  fi
done

step "companion tools"
# tool_run PLATFORM TOOL ARGS...: stdout to out, status to status, in a
# directory of its own so that @FILE names the same relative file everywhere.
tool_run() {
  local platform=$1 tool=$2
  shift 2
  local dir="$work/tool-$platform"
  rm -rf "$dir" && mkdir -p "$dir"
  local args=("${@//@FILE/tool-file.out}")
  set +e
  case $platform in
    native) (cd "$dir" && "$work/prefix-build/bin/$tool" "${args[@]}" >out 2>/dev/null) ;;
    i686) (cd "$dir" && "$work/prefix-build-i686/bin/$tool" "${args[@]}" >out 2>/dev/null) ;;
    s390x) (cd "$dir" && qemu-s390x-static "$work/prefix-build-s390x/bin/$tool" "${args[@]}" >out 2>/dev/null) ;;
    windows) (cd "$dir" && wine "$work/prefix-build-windows/$tool.exe" "${args[@]}" >out 2>/dev/null) ;;
  esac
  echo $? >"$dir/status"
  set -e
  [ -f "$dir/tool-file.out" ] || : >"$dir/tool-file.out"
}
mapfile -t tools < <(cd "$work/prefix-build/bin" && LC_ALL=C ls | grep -vx nibring)
cases=()
for tool in "${tools[@]}"; do cases+=("$tool --help"); done
while read -r line; do
  case $line in '' | '#'*) continue ;; esac
  cases+=("$line")
done <tests/platforms/tool_cases.txt
tool_cases=0 tool_matched=0
for case_line in "${cases[@]}"; do
  read -r -a words <<<"$case_line"
  tool=${words[0]}
  [ -x "$work/prefix-build/bin/$tool" ] || {
    echo "   $tool: not installed by the native build"
    failures=$((failures + 1))
    continue
  }
  tool_run native "${words[@]}"
  for platform in i686 s390x windows; do
    tool_cases=$((tool_cases + 1))
    tool_run "$platform" "${words[@]}"
    expected="$work/tool-native/out"
    if [ "$platform" = windows ]; then
      # A text report: the C runtime's text mode ends its lines with CR LF.
      perl -pe 's/\n/\r\n/g' "$work/tool-native/out" >"$work/tool-native/out.crlf"
      expected="$work/tool-native/out.crlf"
    fi
    if cmp -s "$expected" "$work/tool-$platform/out" &&
      cmp -s "$work/tool-native/status" "$work/tool-$platform/status" &&
      cmp -s "$work/tool-native/tool-file.out" "$work/tool-$platform/tool-file.out"; then
      tool_matched=$((tool_matched + 1))
    else
      echo "   $platform differs: $case_line (status $(cat "$work/tool-$platform/status"), native $(cat "$work/tool-native/status"))"
      diff <(od -c "$expected") <(od -c "$work/tool-$platform/out") | head -n 10 || true
      failures=$((failures + 1))
    fi
  done
done
echo "   ${#tools[@]} tools (${tools[*]}): $tool_matched of $tool_cases runs on i686, s390x and windows match"

took=$(($(date +%s) - started))
if [ "$failures" -ne 0 ]; then
  echo "platforms: $failures check(s) differ from the native program ($took s)" >&2
  exit 1
fi
echo "platforms: every build matches the native program ($took s)"
