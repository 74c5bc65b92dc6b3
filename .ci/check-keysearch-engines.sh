#!/usr/bin/env bash
# The key search off this machine's own processor and on real job runners:
#  - the Highway kernel cross-built for aarch64 (NEON) and s390x (big-endian,
#    one lane), statically, and run under qemu-user: planted keys are found,
#    and no key is printed that the program itself does not encrypt so;
#  - one search split into parts under GNU parallel and as a Slurm array job
#    on a one-machine Slurm cluster that this script starts (munge, slurmctld,
#    slurmd, as root) and stops again, each part with --no-key-ok: the union
#    of the parts' keys equals a single run's, for keys planted at the parts'
#    edges, each planted key is found by exactly the one part that holds it,
#    and the parts' sizes add up to the slice they split.
# A narrow slice of the window, not a sweep: it takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
root=$PWD
started=$(date +%s)
step() { echo ">> $1 [$(($(date +%s) - started)) s]"; }
fail() {
  echo "check-keysearch-engines: $*" >&2
  exit 1
}

work=$(mktemp -d)
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${daemons[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

step "builds: native, aarch64 and s390x (static, Highway's headers staged alone)"
cmake --preset default >/dev/null
cmake --build --preset default --target nibring nibring-keysearch >/dev/null
cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DNIBRING_TESTS=OFF >"$work/aarch64.log" 2>&1 ||
  { tail -n 30 "$work/aarch64.log"; fail "the aarch64 configuration failed"; }
cmake --build build-aarch64 --target nibring-keysearch >>"$work/aarch64.log" 2>&1 ||
  { tail -n 30 "$work/aarch64.log"; fail "the aarch64 build failed"; }
cmake --preset s390x >"$work/s390x.log" 2>&1
cmake --build --preset s390x --target nibring-keysearch >>"$work/s390x.log" 2>&1 ||
  { tail -n 30 "$work/s390x.log"; fail "the s390x build failed"; }

nibring=$root/build/nibring
tool=$root/build/nibring-keysearch

# The window: index i is key used FLOOR + i; the key entered is its low 40 bits.
floor=$((0x183BBBABFF))
entered_of() { printf '%010X' $(((floor + $1) & ((1 << 40) - 1))); }

# Fine parts of 2^14 keys; eight of them make one coarse part of 2^17.
fine=$((1 << 26))
coarse=$((1 << 23))
group=3000001 # the coarse part searched
first_fine=$((8 * (group - 1) + 1))
start=$(((group - 1) << 17))

# One planted key a file of two pairs (so that the key alone fits), at the
# parts' edges: the coarse part's first and last key and both sides of the
# edge between fine parts 3 and 4. Pairs come from the program's own runs.
mkdir -p "$work/planted"
pair_of() { # KEY LINE -> PLAIN:CIPHER from the program's transcript
  local plain cipher
  plain=$(printf '%s' "$2" | od -An -tx1 | tr -d ' \n')
  cipher=$(printf '%s\n%s\n' "$1" "$2" | "$nibring" | sed -n 's/^  encrypted //p' | tr -d '|')
  echo "$plain:$cipher"
}
planted=()
for index in $start $((start + 3 * 16384 - 1)) $((start + 3 * 16384)) $((start + 8 * 16384 - 1)); do
  key=$(entered_of "$index")
  planted+=("$key")
  { pair_of "$key" "abcd"; pair_of "$key" "hello world"; } >"$work/planted/$key.pairs"
done
echo "   planted keys: ${planted[*]} (coarse part $group/$coarse, fine parts $first_fine.. of $fine)"

# keys FILE: the keys entered an answer lists, sorted.
keys() { sed -n 's/^ key entered is \([0-9A-F]*\) .*/\1/p' "$@" | sort -u; }

step "aarch64 (NEON) and s390x (big-endian) under qemu-user against the native build"
for target in aarch64 s390x; do
  emulated="qemu-$target-static $root/build-$target/nibring-keysearch"
  for key in "${planted[@]}"; do
    $emulated --pairs "$work/planted/$key.pairs" --part "$group/$coarse" --threads 2 \
      >"$work/$target-$key.out" 2>"$work/$target-$key.err" || fail "$target: status $? for $key"
    [ "$(keys "$work/$target-$key.out")" = "$key" ] || fail "$target: $key not found alone"
  done
  # One line alone of 9, 16 and 43 bytes, so that the filter crosses the
  # kernel's ring paths (within a keystream period, one period formed, the
  # rotated ciphertext and stream), and the keys entered that the key's first
  # seven digits leave: the key alone each time.
  key=${planted[0]}
  for line in abcdefghi abcdefghijklmnop "the quick brown fox jumps over the lazy dog"; do
    $emulated --pair "$(pair_of "$key" "$line")" --part "$group/$coarse" --threads 2 \
      >"$work/$target-long.out" 2>/dev/null || fail "$target: status $? for a ${#line}-byte line"
    [ "$(keys "$work/$target-long.out")" = "$key" ] || fail "$target: $key not found alone from a ${#line}-byte line"
  done
  $emulated --pairs "$work/planted/$key.pairs" --known "${key:0:7}" --threads 2 \
    >"$work/$target-known.out" 2>/dev/null || fail "$target: status $? for --known ${key:0:7}"
  [ "$(keys "$work/$target-known.out")" = "$key" ] || fail "$target: $key not found alone with --known ${key:0:7}"
  # One 4-byte pair over a wider slice lists every key that fits: the same
  # answer as the native build, and each key one the program encrypts so.
  $emulated --pair 61626364:372d4137 --part 2399164/4194304 --threads 2 \
    >"$work/$target-short.out" 2>"$work/$target-short.err" || true
  "$tool" --pair 61626364:372d4137 --part 2399164/4194304 --threads 2 \
    >"$work/native-short.out" 2>/dev/null || true
  cmp -s "$work/$target-short.out" "$work/native-short.out" ||
    { diff "$work/native-short.out" "$work/$target-short.out" | head; fail "$target differs from the native build"; }
  for key in $(keys "$work/$target-short.out"); do
    [ "$(printf '%s\nabcd\n' "$key" | "$nibring" | sed -n 's/^  encrypted //p')" = "|37|2d|41|37|" ] ||
      fail "$target printed $key, which does not encrypt abcd to 372d4137"
  done
  echo "   $target: $(sed -n 's/.* threads, \([a-z0-9_]*\) kernel.*/\1/p' "$work/$target-short.err") kernel," \
    "$(keys "$work/$target-short.out" | wc -l) keys of the 4-byte pair, all the program's"
done

# The single run each split must give back.
for key in "${planted[@]}"; do
  "$tool" --pairs "$work/planted/$key.pairs" --part "$group/$coarse" >"$work/single-$key.out" 2>"$work/single-$key.err"
  [ "$(keys "$work/single-$key.out")" = "$key" ] || fail "the single run does not find $key"
done

# The index of a key entered in the window, and the fine part that holds it.
index_of() { echo $(((0x$1 - floor + (1 << 40)) % (1 << 40))); }
single_size=$(sed -n 's/.*: \([0-9]*\) keys to search (part.*/\1/p' "$work/single-${planted[0]}.err")
[ "$single_size" = $((1 << 17)) ] || fail "the single run searched $single_size keys, not 2^17"

# union SPLIT: every planted key's union of its parts equals its single run;
# each key is listed by one part alone, the one that holds it; the parts'
# sizes, as each says it searched them, add up to the single run's.
union() {
  local key part listed sum
  for key in "${planted[@]}"; do
    [ "$(keys "$work/$1"/"$key"-*.out)" = "$(keys "$work/single-$key.out")" ] ||
      fail "$1: the parts of $key do not add up to the single run"
    part=$(($(index_of "$key") / 16384 + 1))
    listed=$(grep -l "^ key entered is $key " "$work/$1"/"$key"-*.out | sed 's/.*-\([0-9]*\)\.out$/\1/' | tr '\n' ' ' || true)
    [ "$listed" = "$part " ] || fail "$1: $key is listed by the parts ${listed:-none}, not by part $part alone"
    sum=$(sed -n 's/.*: \([0-9]*\) keys to search (part.*/\1/p' "$work/$1"/"$key"-*.err | awk '{ s += $1 } END { print s }')
    [ "$sum" = "$single_size" ] || fail "$1: the parts of $key searched $sum keys, not the $single_size of the single run"
  done
  # The docs' merge of the parts' outputs: each key's line once.
  [ "$(grep -h '^ key entered is ' "$work/$1"/*.out | LC_ALL=C sort -u)" = \
    "$(grep -h '^ key entered is ' "$work"/single-*.out | LC_ALL=C sort -u)" ] ||
    fail "$1: the merged outputs of the parts are not the single runs' key lines"
  echo "   $1: $(ls "$work/$1"/*.out | wc -l) part runs; each planted key is in one part alone," \
    "its union equals its single run, the parts' sizes add up to $single_size"
}

step "GNU parallel: eight parts a planted key"
mkdir -p "$work/parallel"
cd "$work/planted"
parallel --joblog "$work/parallel.log" \
  "$tool" --no-key-ok --pairs {1}.pairs --part {2}/$fine '>' "$work/parallel/{1}-{2}.out" '2>' "$work/parallel/{1}-{2}.err" \
  ::: "${planted[@]}" ::: $(seq "$first_fine" $((first_fine + 7))) ||
  fail "a part under parallel failed: $(cat "$work/parallel.log")"
cd "$root"
union parallel

step "Slurm: a one-machine cluster, one array job of eight tasks"
if [ "$(id -u)" != 0 ]; then
  fail "the Slurm check starts munged, slurmctld and slurmd and needs root"
fi
mkdir -p "$work/munge" "$work/slurm/state" "$work/slurm/spool" "$work/slurm-out"
chmod 700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" --force >/dev/null 2>&1
chmod 600 "$work/munge/munge.key"
munged --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" \
  --foreground >/dev/null 2>&1 &
daemons+=($!)
# Ports of its own, so that another cluster on the machine is left alone.
port=$((20000 + RANDOM % 20000))
host=$(hostname -s)
export SLURM_CONF=$work/slurm/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=nibring-ci
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=ci Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
for wait in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done
slurmctld -D -f "$SLURM_CONF" >/dev/null 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
daemons+=($!)
for wait in $(seq 100); do
  sinfo -h -o %T 2>/dev/null | grep -qE '^(idle|mixed|allocated)' && break
  sleep 0.2
done
sinfo -h -o %T | grep -qE '^(idle|mixed|allocated)' ||
  { tail -n 20 "$work/slurm/slurmctld.log" "$work/slurm/slurmd.log"; fail "the Slurm node did not come up"; }
cd "$work/planted"
sbatch --wait --quiet --array=1-8 --output="$work/slurm-out/%a.log" \
  --wrap "for key in ${planted[*]}; do $tool --no-key-ok --pairs \$key.pairs --part \$(($first_fine - 1 + SLURM_ARRAY_TASK_ID))/$fine >$work/slurm-out/\$key-\$(($first_fine - 1 + SLURM_ARRAY_TASK_ID)).out 2>$work/slurm-out/\$key-\$(($first_fine - 1 + SLURM_ARRAY_TASK_ID)).err || exit; done" ||
  { cat "$work/slurm-out"/*.log; tail -n 20 "$work/slurm/slurmd.log"; fail "the array job failed"; }
cd "$root"
rm -f "$work/slurm-out"/*.log
union slurm-out

step "done"
echo "check-keysearch-engines: $(($(date +%s) - started)) s"
