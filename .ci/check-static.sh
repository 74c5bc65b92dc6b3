#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the committed .clang-tidy (every
# finding is an error) and cppcheck (any warning, style, performance or
# portability finding fails). Configures its own compile database in
# build-tidy/ with the default preset's compiler and build type.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNIBRING_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null

mapfile -t sources < <(find src -name '*.cpp' | sort)
[ ${#sources[@]} -gt 0 ] || { echo "no sources under src/" >&2; exit 1; }

# Both tools always run, so that one report shows every finding.
failed=()

echo ">> clang-tidy on ${#sources[@]} files"
tidy_log="$(mktemp)"
trap 'rm -f "$tidy_log"' EXIT
clang-tidy --quiet -p build-tidy "${sources[@]}" >"$tidy_log" 2>&1 || failed+=(clang-tidy)
# clang-tidy's running totals ("N warnings generated", and "Error while
# processing" for every file after the first error) say nothing of their own.
grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^Error while processing ' "$tidy_log" || true

echo ">> cppcheck on src/"
# Suppressions, if ever needed, go inline with a reason beside them.
cppcheck --quiet --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++20 --language=c++ -I src src/ || failed+=(cppcheck)

if [ ${#failed[@]} -gt 0 ]; then
  echo "static analysis: findings from ${failed[*]}" >&2
  exit 1
fi
echo "static analysis: clang-tidy and cppcheck found nothing"
