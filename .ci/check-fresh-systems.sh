#!/usr/bin/env bash
# The README followed on bare systems: minimal Debian roots made with
# debootstrap (no sudo, no git, empty package lists), where the README's own
# set-up lines, its run command and its test command run as written, as root.
# The run's transcript must equal the README's "A run". On Debian 12 and 13
# the source package is then built, linted, built again and compared, and its
# autopkgtest run (.ci/fresh-package.sh), on 13 alone on fewer than 4 CPUs.
# Debian 12 and 13 fail the check; testing and 11 are run and reported only,
# on a machine of 4 or more CPUs.
# Needs root (debootstrap, chroot, mounts) and the Debian archive.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

read -r -a required <<<"${FRESH_REQUIRED-bookworm trixie}"
# The reported systems only on a machine of 4 or more CPUs: on 2 they compete with the required ones and
# took CI past its time; FRESH_REPORTED names them anyway.
reported_default="testing bullseye"
[ "$(nproc)" -ge 4 ] || reported_default=""
read -r -a reported <<<"${FRESH_REPORTED-$reported_default}"
mirror=http://deb.debian.org/debian
# Base systems are kept per release and day; the .debs the set-up downloads
# are kept per release, so a second run on one machine downloads little.
cache=${NIBRING_FRESH_CACHE:-/var/cache/nibring-fresh}
today=$(date -u +%F)
address=NIBRING-ADDRESS

[ "$(id -u)" = 0 ] || { echo "fresh systems: needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh systems: needs debootstrap" >&2; exit 1; }
# The source package built, checked and tested in each required system too
# (.ci/fresh-package.sh, then autopkgtest from here); FRESH_PACKAGE=no leaves it out.
package=${FRESH_PACKAGE:-yes}
# On fewer than 4 CPUs the newest required release alone builds the source package: built in both, the
# check took CI near its time on 2; the host's packages check builds it on this machine's release.
# FRESH_PACKAGED names the releases that build it.
packaged_default="${required[*]}"
[ "$(nproc)" -ge 4 ] || packaged_default="${required[*]: -1}"
read -r -a packaged <<<"${FRESH_PACKAGED-$packaged_default}"
[ "$package" != yes ] || command -v autopkgtest >/dev/null ||
  { echo "fresh systems: needs autopkgtest (or FRESH_PACKAGE=no)" >&2; exit 1; }

# ---- What the README says -------------------------------------------------
# The indented blocks of its "Set-up" section, in order: the set-up lines
# (getting the source, installing the packages: every block but the last
# two), the run command, the test command; the first fenced block of "A run"
# and the key line and line named under it.
section() { awk -v want="## $1" '/^## /{on = ($0 == want); next} on' README.md; }
# indented_blocks FROM TO: the lines of blocks FROM to TO, counted from 1;
# TO may be negative, counted from the last block (-1).
indented_blocks() {
  section Set-up | awk -v from="$1" -v to="$2" '
    /^    / { if (!in_block) { n++; in_block = 1 } line[n] = line[n] substr($0, 5) "\n"; next }
    { in_block = 0 }
    END { if (from < 0) from = n + 1 + from; if (to < 0) to = n + 1 + to; for (b = from; b <= to; b++) printf "%s", line[b] }'
}
setup_lines=$(indented_blocks 1 -3)
run_command=$(indented_blocks -2 -2)
test_command=$(indented_blocks -1 -1)
key_line=$(section 'A run' | sed -n 's/.*The key line `\([^`]*\)`.*/\1/p' | head -n 1)
text_line=$(section 'A run' | sed -n 's/.*and the line `\([^`]*\)`.*/\1/p' | head -n 1)
mounts_under() { awk -v root="$1/" 'index($2, root) == 1 {print $2}' /proc/mounts | sort -r; }
unmount_all() {
  local m
  for m in $(mounts_under "$1"); do umount "$m" 2>/dev/null || umount -l "$m"; done
}

# The systems live in memory where there is room (each takes about 1 GB):
# made and removed in moments, where a busy disk took minutes to delete them.
work=$(mktemp -d /var/tmp/nibring-fresh.XXXXXX)
in_memory=
if [ "$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)" -ge $((12 * 1024 * 1024)) ] &&
  mount -t tmpfs -o size=8g,mode=0700 nibring-fresh "$work"; then
  in_memory=yes
fi
# Removes the work folder once nothing is mounted inside it; says whether it could.
remove_work() {
  [ -z "$(mounts_under "$work")" ] || return 1
  if [ -n "$in_memory" ]; then
    umount "$work" && rmdir "$work"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap remove_work EXIT
section 'A run' | awk '/^```/{n++; next} n == 1' >"$work/expected"
for what in setup_lines run_command test_command key_line text_line; do
  [ -n "${!what}" ] || { echo "fresh systems: README.md has no $what where expected" >&2; exit 1; }
done
[ -s "$work/expected" ] || { echo "fresh systems: README.md's \"A run\" has no transcript" >&2; exit 1; }
grep -q "$address" <<<"$setup_lines" || { echo "fresh systems: no $address in the set-up lines" >&2; exit 1; }
echo "set-up lines (as root, $address = the repository at $(git rev-parse --short HEAD)):"
sed 's/^/    /' <<<"$setup_lines"
echo "run command, fed '$key_line' and '$text_line':"
echo "    $run_command"
echo "test command:"
echo "    $test_command"

# The committed state, as a clone would get it. A shallow clone (some CI
# checkouts) cannot push; its tree goes in as one commit instead.
git init -q --bare "$work/nibring.git"
if ! git push -q "$work/nibring.git" HEAD:refs/heads/main 2>/dev/null; then
  mkdir "$work/tree"
  git archive HEAD | tar -x -C "$work/tree"
  git -C "$work/tree" init -q
  git -C "$work/tree" add .
  git -C "$work/tree" -c user.name=fresh -c user.email=fresh@localhost commit -qm "$(git rev-parse HEAD)"
  git -C "$work/tree" push -q "$work/nibring.git" HEAD:refs/heads/main
  rm -rf "$work/tree"
fi
git -C "$work/nibring.git" symbolic-ref HEAD refs/heads/main

# The script run inside each system. Every README line ends the script when it
# fails, naming itself; the marks tell how far it got.
{
  echo 'cd /root'
  echo 'fail() { echo "fresh: FAILED at $1 (status $2)"; exit 1; }'
  # Time and disk from the bare system on, after each line and at the prompt.
  echo 'used() { du -sxm / 2>/dev/null | cut -f 1; }'
  echo 'start=$SECONDS bare=$(used)'
  echo 'spent() { echo "fresh-spent: $1: $((SECONDS - start)) s, $(($(used) - bare)) MB"; }'
  echo 'if command -v sudo || command -v git; then echo "fresh: FAILED: sudo or git is there, the system is not bare"; exit 1; fi'
  echo 'if ls /var/lib/apt/lists | grep -qv "^partial$\|^lock$"; then echo "fresh: FAILED: the package lists are not empty"; exit 1; fi'
  while IFS= read -r line; do
    printf '%s || fail %q $?\n' "${line//$address//srv/nibring.git}" "set-up: $line"
    printf 'spent %q\n' "$line"
  done <<<"$setup_lines"
  echo 'echo "fresh-mark: set-up done"'
  echo 'echo "fresh: $(cmake --version | head -n 1), $(g++ --version | head -n 1), $(dpkg-query -W -f "\${Package} \${Version}  " libcli11-dev libgtest-dev 2>/dev/null)"'
  # The run's output is the transcript to compare, so the build's messages
  # are shown only when it fails.
  printf 'printf "%%s\\n%%s\\n" %q %q | { %s; } >/srv/run.out 2>/srv/run.err ||
    { s=$?; tail -n 30 /srv/run.out /srv/run.err; fail %q $s; }\n' \
    "$key_line" "$text_line" "$run_command" "run: $run_command"
  echo 'spent "the key prompt and the run"'
  echo 'echo "fresh-mark: run done"'
  printf '%s || fail %q $?\n' "$test_command" "test: $test_command"
  echo 'echo "fresh-mark: tests done"'
} >"$work/readme.sh"

# ---- One release ------------------------------------------------------------

# Two runs on one machine share the cache: each release's part of it is
# changed under its lock alone.
with_cache_lock() {
  local release=$1 lock
  shift
  mkdir -p "$cache"
  exec {lock}>"$cache/$release.lock"
  flock "$lock"
  "$@"
  local status=$?
  exec {lock}>&-
  return "$status"
}

base_of() { with_cache_lock "$1" make_base "$1"; }
make_base() {
  local release=$1 base="$cache/$1-$today"
  if [ ! -d "$base" ]; then
    # A debootstrap cut short leaves its /proc mounted there.
    unmount_all "$base.partial"
    rm -rf --one-file-system "$base.partial"
    debootstrap --variant=minbase "$release" "$base.partial" "$mirror" >"$cache/$release.debootstrap.log" 2>&1 ||
      { tail -n 20 "$cache/$release.debootstrap.log"; return 1; }
    # A fresh system: no package lists, no downloaded packages.
    find "$base.partial/var/lib/apt/lists" -maxdepth 1 -type f -delete
    find "$base.partial/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -delete
    mv "$base.partial" "$base"
    # Older days of this release are not needed again.
    find "$cache" -maxdepth 1 -name "$release-20*" ! -name "$release-$today" ! -name '*.partial' \
      -exec rm -rf --one-file-system {} +
  fi
  echo "$base"
}

# package_test ROOT: the source package's autopkgtest, run by this machine's
# autopkgtest with the system at ROOT as its testbed (the chroot virt server):
# it installs the package built there and runs debian/tests/ against it.
package_test() {
  local first=$1/srv/package/first status
  set -- "$first"/nibring-*/ "$first"/nibring_*_"$(dpkg --print-architecture)".deb
  timeout 600 autopkgtest --summary-file="$first/autopkgtest.summary" "$@" -- chroot "$root" \
    >"$first/autopkgtest.log" 2>&1
  status=$?
  sed 's/^/fresh: autopkgtest: /' "$first/autopkgtest.summary" 2>/dev/null
  [ "$status" = 0 ] || { tail -n 30 "$first/autopkgtest.log"; echo "fresh: FAILED at package: autopkgtest (status $status)"; }
  return "$status"
}

# fresh RELEASE: makes the system, runs the README there; the status is the
# check's verdict, the log says why.
fresh() {
  local release=$1 root="$work/$1/root" t0 base status
  t0=$(date +%s)
  mkdir -p "$work/$release"
  base=$(base_of "$release") || { echo "fresh: debootstrap $release failed"; return 1; }
  echo "fresh: base system $base ($(($(date +%s) - t0)) s)"
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  case $release in testing | unstable | sid)
    # The archive's Release file of a moving suite carries a Valid-Until; a
    # mirror that lags this machine's clock would fail apt-get update on it.
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99nibring-fresh-clock"
    echo "fresh: apt told not to check Valid-Until (a mirror behind this machine's clock)" ;;
  esac
  mkdir -p "$root/srv" "$cache/apt-$release"
  cp -a "$work/nibring.git" "$root/srv/nibring.git"
  cp "$work/readme.sh" "$root/srv/readme.sh"
  cp .ci/fresh-package.sh "$root/srv/package.sh"
  # The packages an earlier run downloaded, copied in and the new ones copied
  # back, so that apt in two runs at once never shares one folder.
  with_cache_lock "$release" find "$cache/apt-$release" -name '*.deb' -mtime +30 -delete
  with_cache_lock "$release" cp -a "$cache/apt-$release/." "$root/var/cache/apt/archives/"
  trap 'unmount_all "$root"' RETURN
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  set +e
  timeout 2400 chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash /srv/readme.sh </dev/null
  status=$?
  if [ "$status" = 0 ] && [ "$package" = yes ] && [[ " ${packaged[*]} " == *" $release "* ]]; then
    timeout 2400 chroot "$root" /usr/bin/env -i HOME=/root \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/bash /srv/package.sh </dev/null
    status=$?
    [ "$status" = 0 ] && { package_test "$root"; status=$?; }
  fi
  set -e
  with_cache_lock "$release" find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
    -exec cp -n -t "$cache/apt-$release/" {} + || true
  if [ "$status" = 0 ]; then
    if ! tail -c "$(wc -c <"$work/expected")" "$root/srv/run.out" | cmp -s - "$work/expected"; then
      echo "fresh: FAILED: the run's transcript is not the README's \"A run\":"
      diff <(tail -n "$(wc -l <"$work/expected")" "$root/srv/run.out") "$work/expected" | head -n 20
      status=1
    fi
  fi
  echo "fresh: $release took $(($(date +%s) - t0)) s"
  return "$status"
}

# Every release in parallel, each into its own log and its own process group
# (job control), so that a cut-short run ends debootstrap and the build too;
# the roots are unmounted and removed whatever happens.
set -m
pids=()
# The processes whose root is inside DIR: what runs in a chroot there.
processes_in() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case $r in "$1"/*) echo "${p#/proc/}" ;; esac
  done
}
cleanup() {
  local pid r left tries removing=$SECONDS
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # timeout gives the chroot its own process group: end what still runs
  # there (TERM, then KILL) before anything is unmounted or removed.
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    left=$(processes_in "$work")
    [ -n "$left" ] || break
    # shellcheck disable=SC2086
    kill "-$([ "$tries" -gt 5 ] && echo KILL || echo TERM)" $left 2>/dev/null || true
    sleep 1
  done
  for r in "${required[@]}" "${reported[@]}"; do
    unmount_all "$work/$r/root"
    # A debootstrap of ours cut short; another run's holds the lock.
    with_cache_lock "$r" unmount_all "$cache/$r-$today.partial"
  done
  if remove_work; then
    echo "fresh systems: the systems ended, unmounted and removed ($((SECONDS - removing)) s${in_memory:+, in memory})"
  else
    echo "fresh systems: $work is still mounted, left in place" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

declare -A pid_of
for release in "${required[@]}" "${reported[@]}"; do
  fresh "$release" >"$work/$release.log" 2>&1 &
  pid_of[$release]=$!
  pids+=($!)
done

failures=0
summary=()
for release in "${required[@]}" "${reported[@]}"; do
  status=0
  wait "${pid_of[$release]}" || status=$?
  kind=required
  for r in "${reported[@]}"; do [ "$r" = "$release" ] && kind=reported; done
  versions=$(sed -n 's/^fresh: cmake/cmake/p' "$work/$release.log" | head -n 1)
  took=$(sed -n 's/^fresh: .* took \([0-9]*\) s$/\1/p' "$work/$release.log")
  if [ "$status" = 0 ]; then
    verdict="passed: the README's transcript and $(grep -hoE '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$work/$release.log" | tail -n 1 || true)"
    # ctest lists the tests that skipped under "did not run"; a skip is worth seeing.
    skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$work/$release.log" | tr '\n' ' ')
    verdict+=", skipped: ${skipped:-none}"
    prompt=$(sed -n 's/^fresh-spent: the key prompt and the run: //p' "$work/$release.log")
    verdict+="; bare system to the prompt: ${prompt:-?}"
    if [ "$package" = yes ] && [[ " ${packaged[*]} " == *" $release "* ]]; then
      verdict+="; the source package: $(sed -n 's/^fresh: package build: //p' "$work/$release.log" | tail -n 1),"
      verdict+=" $(grep -c '^fresh: reproducible: ' "$work/$release.log") .deb files the same in two builds,"
      verdict+=" $(sed -n 's/^fresh: lintian \([^ ]*\) .*: \([0-9]*\) tags$/lintian \1: \2 tags/p' "$work/$release.log"),"
      verdict+=" autopkgtest: $(sed -n 's/^fresh: autopkgtest: //p' "$work/$release.log" | tr -s ' ' | tr '\n' ' ')"
    fi
  else
    verdict="FAILED ($kind): $(grep -hE '^fresh: FAILED|^E: ' "$work/$release.log" | head -n 2 | tr '\n' ' ' || true)"
    echo "---- $release: the end of its log"
    tail -n 40 "$work/$release.log" | sed "s/^/$release| /"
    [ "$kind" = required ] && failures=$((failures + 1))
  fi
  summary+=("$release ($kind, ${took:-?} s): $verdict${versions:+; $versions}")
done

printf '%s\n' "${summary[@]}"
took=$(($(date +%s) - started))
if [ "$failures" -ne 0 ]; then
  echo "fresh systems: $failures required release(s) failed ($took s)" >&2
  exit 1
fi
echo "fresh systems: the README works as written on ${required[*]}; the source package built on ${packaged[*]:-none} ($took s)"
