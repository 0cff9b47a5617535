#!/usr/bin/env bash
# Runs the libFuzzer entry points of tests/fuzz/ with coverage over all the
# code, AddressSanitizer and UndefinedBehaviorSanitizer (clang).
#
#   tools/fuzz.sh [-t SECONDS] [-j JOBS] [-s MAX] [NAME...]
#
#   -t SECONDS  how long each entry point runs (default 300; 0: no run, only
#               what -s does with the corpus kept from earlier runs)
#   -j JOBS     how many entry points run at once (default 5)
#   -s MAX      afterwards add to tests/data/fuzz/NAME/ at most MAX of the
#               smallest corpus files (of at most 4 KiB) that add coverage to
#               its seeds
#   NAME        entry points to run (default: every tests/fuzz/*_fuzz.cpp)
#
# The build goes to build-fuzz/. Each entry point starts from its seeds in
# tests/data/fuzz/NAME/ and keeps the inputs it finds in
# build-fuzz/corpus/NAME/ (kept from run to run); crashes, leaks and slow
# inputs go to build-fuzz/findings/NAME/, the full log to
# build-fuzz/logs/NAME.log. A summary line per entry point gives its
# executions, coverage (edges reached) and findings; the exit code is 1 when
# any entry point found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
jobs=5
keep=0
while getopts "t:j:s:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) keep=$OPTARG ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do
    base=$(basename "$src" .cpp)
    names+=("${base%_fuzz}")
  done
fi
for name in "${names[@]}"; do
  if [ ! -f "tests/fuzz/${name}_fuzz.cpp" ]; then
    echo "no entry point tests/fuzz/${name}_fuzz.cpp" >&2
    exit 2
  fi
done

cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "The fuzz build needs clang and its sanitizer runtime:" >&2
  echo "  apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev" >&2
  exit 1
fi

build=$root/build-fuzz
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=1
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DVARNHOLD_LIBFUZZER=ON -DVARNHOLD_BENCH=OFF
fi
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The environment the tests run in: no display, no sound card, software GL.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export MESA_SHADER_CACHE_DISABLE=true VARNHOLD_TEST_DATA=$root/tests/data
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

mkdir -p "$build/logs"
names_to_run=("${names[@]}")
run_one() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
  mkdir -p "$corpus" "$findings"
  # Each entry point works in a folder of its own (some write files).
  local work
  work=$(mktemp -d "$build/work.$name.XXXXXX")
  (cd "$work" && "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/data/fuzz/$name") >"$log" 2>&1 || true
  rm -rf "$work"
}

running=0
[ "$seconds" -gt 0 ] || names_to_run=()
for name in "${names_to_run[@]+"${names_to_run[@]}"}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
  running=$((running + 1))
done
wait

found=0
[ "$seconds" -gt 0 ] && printf '%-22s %12s %8s %8s %8s %s\n' "entry point" executions exec/s cov features findings
for name in "${names_to_run[@]+"${names_to_run[@]}"}"; do
  log=$build/logs/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  n=$(find "$build/findings/$name" -type f | wc -l)
  if grep -q -E '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$log"; then n=$((n > 0 ? n : 1)); fi
  [ "$n" -gt 0 ] && found=1
  printf '%-22s %12s %8s %8s %8s %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$n"
done

if [ "$keep" -gt 0 ]; then
  for name in "${names[@]}"; do
    seeds=$root/tests/data/fuzz/$name
    merged=$(mktemp -d "$build/merge.$name.XXXXXX")
    # A minimal set over seeds and corpus; what is in it and not among the
    # seeds adds coverage. The smallest of those join the seeds.
    (cd "$merged" && "$build/tests/fuzz/fuzz_$name" -merge=1 -timeout=10 "$merged" "$seeds" "$build/corpus/$name") \
      >"$build/logs/$name.merge.log" 2>&1 || true
    added=0
    while read -r size file; do
      [ "$added" -ge "$keep" ] && break
      sum=$(sha1sum "$file" | cut -c1-16)
      [ "$size" -le 4096 ] || break
      if [ "$size" -gt 0 ] && ! find "$seeds" -type f -exec cmp -s "$file" {} \; -print | grep -q .; then
        cp "$file" "$seeds/found_$sum"
        added=$((added + 1))
      fi
    done < <(find "$merged" -type f -printf '%s %p\n' | sort -n)
    rm -rf "$merged"
    echo "$name: $added new seeds"
  done
fi
exit $found
