#!/usr/bin/env bash
# Static analysis of src/, tools/ and the page's web/*.cpp: clang-tidy with the
# committed .clang-tidy (every finding is an error) and cppcheck (any warning,
# style, performance or portability finding fails). Configures its own compile
# databases: build-tidy/ with the default preset's compiler and build type,
# and build-tidy-web/ with the web preset (em++), for web/bindings.cpp, which
# only emscripten compiles.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNIBRING_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null

mapfile -t sources < <(find src tools -name '*.cpp' | sort; find web -maxdepth 1 -name '*.cpp' ! -name '*bindings.cpp' | sort)
[ ${#sources[@]} -gt 0 ] || { echo "no sources under src/" >&2; exit 1; }
# The tools' files are in the database only when their libraries were found.
for f in tools/diffusion/main.cpp tools/keysearch/kernel_hwy.cpp tools/worksheet/main.cpp; do
  grep -q "\"file\": \"$PWD/$f\"" build-tidy/compile_commands.json ||
    { echo "check-static: $f is not in the compile database (CLI11, Highway?)" >&2; exit 1; }
done

# Both tools always run, so that one report shows every finding.
failed=()
tidy_log="$(mktemp)"
trap 'rm -f "$tidy_log"' EXIT
# clang-tidy's running totals ("N warnings generated", and "Error while
# processing" for every file after the first error) say nothing of their own.
show_tidy() {
  grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^Error while processing ' "$tidy_log" || true
}

echo ">> clang-tidy on ${#sources[@]} files"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy --quiet -p build-tidy >"$tidy_log" 2>&1 || failed+=(clang-tidy)
show_tidy

# The module's entry points (web/*bindings.cpp) against the web preset's own database. em++ hands clang
# its target, sysroot and defines itself; clang-tidy gets them from em++. Its
# headers from src/ and tools/ are checked above, for the native target.
echo ">> clang-tidy on web/*bindings.cpp (web preset, em++)"
NODE_PATH=/usr/share/nodejs cmake --preset web -B build-tidy-web \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The files that catch the key search's exceptions are built with em++'s own
# -sDISABLE_EXCEPTION_CATCHING=0, which clang does not know: -fexceptions instead.
sed -i 's/ -sDISABLE_EXCEPTION_CATCHING=0/ -fexceptions/g' build-tidy-web/compile_commands.json
em_flags=$(NODE_PATH=/usr/share/nodejs em++ --cflags)
web_args=(--extra-arg-before=--target=wasm32-unknown-emscripten --extra-arg-before=-fignore-exceptions)
for flag in $(grep -oE -- '--sysroot=[^ ]+|-D[^ ]+' <<<"$em_flags"); do
  web_args+=("--extra-arg-before=$flag")
done
for dir in $(grep -oE -- '-iwithsysroot[^ ]+' <<<"$em_flags"); do
  web_args+=(--extra-arg-before=-Xclang "--extra-arg-before=$dir")
done
clang-tidy --quiet -p build-tidy-web --header-filter='/web/' "${web_args[@]}" web/*bindings.cpp \
  >"$tidy_log" 2>&1 || failed+=("clang-tidy (web)")
show_tidy

# Suppressions go inline with a reason beside them. Highway's HWY_ATTR, which
# cppcheck cannot see defined, is given it as the empty macro it is on the
# baseline target.
echo ">> cppcheck on src/, tools/ and web/*.cpp"
cppcheck --quiet --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++20 --language=c++ -I src src/ || failed+=(cppcheck)
mapfile -t tool_sources < <(find tools -name '*.cpp' | sort; find web -maxdepth 1 -name '*.cpp' | sort)
cppcheck --quiet --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++20 --language=c++ --library=.ci/cppcheck-highway.cfg \
  -I src -I tools/common -I tools/diffusion -I tools/keysearch -I tools/worksheet -I web \
  "${tool_sources[@]}" || failed+=("cppcheck (tools, web)")

if [ ${#failed[@]} -gt 0 ]; then
  echo "static analysis: findings from ${failed[*]}" >&2
  exit 1
fi
echo "static analysis: clang-tidy and cppcheck found nothing"
