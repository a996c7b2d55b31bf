#!/usr/bin/env bash
# Times a whole run on large inputs and prints the ratios, measured side by
# side in this one run:
#   - the full run (line 8 "Y": mail-run table, newsgroup directory, posting
#     statistics) against `wc -l` over the same input bytes (the floor);
#   - the run of the NET file alone (line 8 neither "Y" nor "N") and the full
#     run against bench/mail_run_table.awk, the same table in plain awk;
#   - the full run with standard output a terminal (tmux) against a file;
#   - peak memory of the full run as the inputs grow tenfold.
#
#   bench/run_benchmarks.sh [DATA_FOLDER]
#
# Inputs (made once, kept in DATA_FOLDER, default $TMPDIR/tervalis-bench):
# a 1,000,000-line NET file, a post log of 100,000 data lines, 10,000
# exclusions and a database of 100,000 records, and the same at a tenth.
# Line 4 asks for 32767 rows, the most its 16-bit value allows; every NET
# line is still read, to count the lines and to skip the first ones.
# TERVALIS_BENCH_REPEATS (default 5) sets the runs per figure; the median
# counts.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath -m "${TERVALIS_BENCH_BUILD:-$source_dir/build/release}")
data_dir=$(realpath -m "${1:-${TMPDIR:-/tmp}/tervalis-bench}")
repeats=${TERVALIS_BENCH_REPEATS:-5}
awk_program=${AWK:-awk}
tmux_socket=tervalis-bench-$$

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
      apt-get install -y -qq "$2" >/dev/null
    else
      echo "run_benchmarks: $1 is missing (Debian package $2)" >&2
      exit 1
    fi
  fi
}
need tmux tmux
need python3 python3
[ -x /usr/bin/time ] || need /usr/bin/time time

echo "== building $build_dir (Release)"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIS_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target tervalis >/dev/null
program=$build_dir/tervalis

# make_inputs FOLDER NET_LINES DATA_LINES EXCLUSIONS RECORDS
make_inputs() {
  local folder=$1
  if [ -f "$folder/.complete" ]; then return; fi
  echo "== writing inputs in $folder"
  rm -rf "$folder"
  python3 "$source_dir/bench/make_sections_input.py" "$folder" --post-lines "$3" --exclusions "$4" --records "$5"
  bash "$source_dir/bench/make_net_file.sh" "$folder/net-work" "$2"
  mv "$folder/net-work/NET" "$folder/NET"
  rm -rf "$folder/net-work"
  for choice in Y X; do
    printf '%s\r\n' NET UUPCB.DBF LEAVE.OUT 32767 "Benchmark BBS" "" REPORT.PCB "$choice" POSTLOG >"$folder/run-$choice.cfg"
  done
  # The exclusion list is the one input held in memory, as a hash set: this
  # run keeps it at the tenth's size while everything else grows.
  printf '%s\r\n' NET UUPCB.DBF ../tenth/LEAVE.OUT 32767 "Benchmark BBS" "" REPORT.PCB Y POSTLOG \
    >"$folder/run-Y-tenth-exclusions.cfg"
  touch "$folder/.complete"
}
make_inputs "$data_dir/full" 1000000 100000 10000 100000
make_inputs "$data_dir/tenth" 100000 10000 1000 10000
full=$data_dir/full

# The commands measured, each in the inputs' folder.
full_run() { (cd "$full" && "$program" run-Y.cfg >screen.txt); }
net_only_run() { (cd "$full" && "$program" run-X.cfg >screen.txt); }
count_lines() { (cd "$full" && wc -l NET POSTLOG LEAVE.OUT UUPCB.DBF >/dev/null); }
awk_table() { (cd "$full" && "$awk_program" -v keep=32767 -f "$source_dir/bench/mail_run_table.awk" NET NET >awk-table.txt); }

now_ns() { date +%s%N; }

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Every command once to warm the page cache, then the repeats interleaved,
# so that a slower moment of the machine weighs on all of them alike.
timings=$(mktemp -d)
trap 'rm -rf "$timings"; tmux -L "$tmux_socket" kill-server 2>/dev/null || true' EXIT
commands=(full_run net_only_run count_lines awk_table)
for command in "${commands[@]}"; do "$command"; done
echo "== timing ($repeats runs each)"
for ((i = 0; i < repeats; i++)); do
  for command in "${commands[@]}"; do
    start=$(now_ns)
    "$command"
    echo $((($(now_ns) - start) / 1000)) >>"$timings/$command"
  done
done

# The same full run with standard output an 80x25 terminal inside tmux.
cat >"$timings/terminal.sh" <<EOF
cd "$full"
for ((i = 0; i <= $repeats; i++)); do
  start=\$(date +%s%N)
  "$program" run-Y.cfg
  end=\$(date +%s%N)
  # The first run only warms up.
  [ \$i -gt 0 ] && echo \$(((end - start) / 1000)) >>"$timings/terminal_run"
done
tmux -L "$tmux_socket" wait-for -S measured
EOF
tmux -L "$tmux_socket" new-session -d -x 80 -y 25 "bash '$timings/terminal.sh'"
tmux -L "$tmux_socket" wait-for measured

# Peak memory (KiB) of the full run at a tenth and at the full size.
peak_memory() {
  (cd "$1" && /usr/bin/time -f %M -o "$timings/memory" "$program" "$2" >/dev/null)
  tail -n 1 "$timings/memory"
}
memory_tenth=$(peak_memory "$data_dir/tenth" run-Y.cfg)
memory_full=$(peak_memory "$full" run-Y.cfg)
memory_full_tenth_exclusions=$(peak_memory "$full" run-Y-tenth-exclusions.cfg)

# The awk table and the program's table hold the same rows.
if diff -q <(grep -a '^@X0E    ' "$full/REPORT.PCB") <(grep -a '^@X0E    ' "$full/awk-table.txt") >/dev/null; then
  same_rows=yes
else
  same_rows=NO
fi

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
full_us=$(median "$timings/full_run")
net_us=$(median "$timings/net_only_run")
wc_us=$(median "$timings/count_lines")
awk_us=$(median "$timings/awk_table")
terminal_us=$(median "$timings/terminal_run")
awk_name=$(readlink -f "$(command -v "$awk_program")")

cat <<EOF

Inputs ($full): NET $(wc -l <"$full/NET") lines ($(stat -c %s "$full/NET") bytes),
post log $(($(wc -l <"$full/POSTLOG") - 5)) data lines, $(wc -l <"$full/LEAVE.OUT") exclusions,
database $((($(stat -c %s "$full/UUPCB.DBF") - 450) / 252)) records; line 4 = 32767 rows listed.
Median of $repeats runs, wall clock:

  full run, standard output a file          $(ms "$full_us") ms
  NET file alone (line 8 "X"), to a file    $(ms "$net_us") ms
  wc -l over the four input files           $(ms "$wc_us") ms
  mail_run_table.awk on the NET file        $(ms "$awk_us") ms   ($awk_name; same rows as the report: $same_rows)
  full run, standard output tmux 80x25      $(ms "$terminal_us") ms

  full run / wc -l                          $(ratio "$full_us" "$wc_us")x    target: at most 10x
  awk / NET file alone                      $(ratio "$awk_us" "$net_us")x    target: at least 5x faster
  awk / full run                            $(ratio "$awk_us" "$full_us")x
  terminal / file                           $(ratio "$terminal_us" "$full_us")x    target: below 1.5x

  peak memory, inputs at a tenth            $memory_tenth KiB
  peak memory, full inputs                  $memory_full KiB
  growth for tenfold inputs                 $(ratio "$memory_full" "$memory_tenth")x    target: flat
  full inputs, the tenth's exclusion list   $memory_full_tenth_exclusions KiB   ($(ratio "$memory_full_tenth_exclusions" "$memory_tenth")x)
EOF
