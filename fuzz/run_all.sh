#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed time.
#
#   fuzz/run_all.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 20. Each target starts from its seed corpus
# in fuzz/corpus/<target>/ (new inputs go to build/fuzz/corpus/<target>/, so
# the checked-in seeds stay small). A finding stops the script with a
# non-zero status and leaves the crashing input in build/fuzz/findings/.
set -euo pipefail

seconds=${1:-20}
shift || true
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath -m "${TERVALIS_FUZZ_BUILD:-$source_dir/build/fuzz}")
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(number_value_fuzzer line_reading_fuzzer mail_run_row_fuzzer posting_row_fuzzer newsgroup_row_fuzzer whole_run_fuzzer
    view_fuzzer)
fi

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTERVALIS_FUZZ=ON -DTERVALIS_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

mkdir -p "$build_dir/findings"
status=0
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"  # absolute: the whole run changes directory
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s"
  # The whole run writes its files in a folder of its own; inputs of a few
  # KiB reach every section.
  if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target-" \
      "$corpus" "$source_dir/fuzz/corpus/$target" 2>"$build_dir/$target.log"; then
    echo "!! $target found a fault; see $build_dir/$target.log and $build_dir/findings/"
    tail -n 40 "$build_dir/$target.log"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build_dir/$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status
