#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, build-fuzz/) and fuzzes each for
# a bounded time. Any crash, sanitizer report, leak, timeout or failed check
# fails the script. Each target starts from a temporary copy of its seed
# corpus plus every input that ever found a fault (tests/regression/), so old
# faults are replayed first and the repository is never written to.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-30}"
targets=(run key line)

cmake --preset fuzz
# Only the fuzz targets (and nibring_core under them): the other targets are
# built and checked by the default and clang builds.
cmake --build --preset fuzz --target "${targets[@]/%/_fuzz}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
  binary="build-fuzz/fuzz/${target}_fuzz"
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/
  if compgen -G 'tests/regression/*' >/dev/null; then
    cp tests/regression/* "$corpus"/
  fi
  echo ">> ${target}_fuzz for ${seconds}s"
  # -timeout: one input takes microseconds; ten seconds is a hang even on a busy machine.
  if ! "$binary" "$corpus" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 \
      >"$work/$target/log" 2>&1; then
    tail -n 60 "$work/$target/log"
    for artifact in "$work/$target/artifacts"/*; do
      [ -e "$artifact" ] || continue
      echo "failing input $(basename "$artifact") (base64): $(base64 -w0 "$artifact")"
    done
    failed+=("$target")
    continue
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$work/$target/log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, ${seconds}s each, no fault found"
