#!/usr/bin/env bash
# Times a whole run on large inputs and prints the ratios, measured side by
# side in this one run:
#   - each of the three workloads against the floor (bench/floor.c: the
#     inputs that workload must read, each read once in 64 KiB reads with
#     its line ends counted, and the report's size written in 512-byte
#     O_APPEND writes, what the report's flush rule requires): the full run
#     (line 8 "Y": mail-run table, newsgroup directory, posting statistics;
#     NET file, post log, exclusion file and database), the posting-only run
#     (line 8 "N"; the database not read) and the run of the NET file alone
#     (line 8 neither "Y" nor "N"; the NET file alone);
#   - the NET-only run against bench/mail_run_table.awk, the same table in
#     plain awk (mawk when installed: the fastest awk at hand), and every
#     run against `wc -l` over its inputs;
#   - the full run with standard output a terminal (tmux) against a file;
#   - peak memory of the full run as the inputs grow tenfold, and as the
#     exclusion list alone grows to 100,000 and 1,000,000 names;
#   - the system calls of each run by name (strace -c -f, when installed),
#     and the machine it ran on with its load before and after.
#
#   bench/run_benchmarks.sh [DATA_FOLDER]
#
# Inputs (made once, kept in DATA_FOLDER, default $TMPDIR/tervalis-bench):
# a 1,000,000-line NET file, a post log of 100,000 data lines, 10,000
# exclusions and a database of 100,000 records, and the same at a tenth.
# Line 4 asks for 32767 rows, the most its 16-bit value allows.
#
# TERVALIS_BENCH_REPEATS (default 11) sets the runs per figure; the median
# counts, and the commands take turns, so that a slower moment of the
# machine weighs on all of them alike. TERVALIS_BENCH_BASELINES="PROGRAM..."
# adds earlier builds of the program to the turns (their three runs and
# their system calls), so that before and after each change are
# measured side by side; each must give the report and the screen this
# build gives (checked under a stopped clock when faketime is installed).
# AWK names another awk, CC the C compiler of the floor (cc).
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath -m "${TERVALIS_BENCH_BUILD:-$source_dir/build/release}")
data_dir=$(realpath -m "${1:-${TMPDIR:-/tmp}/tervalis-bench}")
repeats=${TERVALIS_BENCH_REPEATS:-11}
baselines=()
for baseline in ${TERVALIS_BENCH_BASELINES:-}; do baselines+=("$(realpath "$baseline")"); done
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
if [ -z "${AWK:-}" ]; then need mawk mawk; fi
awk_program=${AWK:-$(command -v mawk)}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)

echo "== building $build_dir (Release)"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIS_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target tervalis >/dev/null
program=$build_dir/tervalis
floor_program=$build_dir/floor
"${CC:-cc}" -O2 -o "$floor_program" "$source_dir/bench/floor.c"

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
  # The exclusion list is the one input held in memory: this run keeps it
  # at the tenth's size while everything else grows.
  printf '%s\r\n' NET UUPCB.DBF ../tenth/LEAVE.OUT 32767 "Benchmark BBS" "" REPORT.PCB Y POSTLOG \
    >"$folder/run-Y-tenth-exclusions.cfg"
  touch "$folder/.complete"
}
make_inputs "$data_dir/full" 1000000 100000 10000 100000
make_inputs "$data_dir/tenth" 100000 10000 1000 10000
for folder in "$data_dir/full" "$data_dir/tenth"; do
  for choice in Y N X; do
    printf '%s\r\n' NET UUPCB.DBF LEAVE.OUT 32767 "Benchmark BBS" "" REPORT.PCB "$choice" POSTLOG >"$folder/run-$choice.cfg"
  done
done
full=$data_dir/full

# Exclusion lists of 100,000 and 1,000,000 names beside the full inputs,
# for the memory the list takes.
for names in 100000 1000000; do
  if [ ! -f "$full/LEAVE-$names.OUT" ]; then
    python3 -c '
import sys
with open(sys.argv[1], "wb") as out:
    for index in range(int(sys.argv[2])):
        name = "alt.bench.group.%06d" % (index * 2) if index % 2 == 0 else "no.such.group.%07d" % index
        out.write(name.upper().encode() + b"\r\n")
' "$full/LEAVE-$names.OUT.work" "$names"
    mv "$full/LEAVE-$names.OUT.work" "$full/LEAVE-$names.OUT"
  fi
  printf '%s\r\n' NET UUPCB.DBF "LEAVE-$names.OUT" 32767 "Benchmark BBS" "" REPORT.PCB Y POSTLOG \
    >"$full/run-Y-$names.cfg"
done

# The commands measured, each in the inputs' folder.
full_run() { (cd "$full" && "$program" run-Y.cfg >screen.txt); }
posting_run() { (cd "$full" && "$program" run-N.cfg >screen.txt); }
net_only_run() { (cd "$full" && "$program" run-X.cfg >screen.txt); }
# baseline_run INDEX CONFIGURATION: an earlier build, as above.
baseline_run() { (cd "$full" && "${baselines[$1]}" "$2" >screen.txt); }
count_lines() { (cd "$full" && wc -l NET POSTLOG LEAVE.OUT UUPCB.DBF >/dev/null); }
count_net_lines() { (cd "$full" && wc -l NET >/dev/null); }
# The floor of each workload: its inputs read, its report's size written.
report_size() { (cd "$full" && "$program" "$1" >screen.txt && stat -c %s REPORT.PCB); }
report_bytes_full=$(report_size run-Y.cfg)
report_bytes_posting=$(report_size run-N.cfg)
report_bytes_net=$(report_size run-X.cfg)
floor_full() { (cd "$full" && "$floor_program" "$report_bytes_full" FLOOR.OUT NET POSTLOG LEAVE.OUT UUPCB.DBF >/dev/null); }
floor_posting() { (cd "$full" && "$floor_program" "$report_bytes_posting" FLOOR.OUT NET POSTLOG LEAVE.OUT >/dev/null); }
floor_net() { (cd "$full" && "$floor_program" "$report_bytes_net" FLOOR.OUT NET >/dev/null); }
awk_table() { (cd "$full" && "$awk_program" -v keep=32767 -f "$source_dir/bench/mail_run_table.awk" NET NET >awk-table.txt); }

now_ns() { date +%s%N; }

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Every command once to warm the page cache, then the repeats interleaved.
timings=$(mktemp -d)
trap 'rm -rf "$timings"; tmux -L "$tmux_socket" kill-server 2>/dev/null || true' EXIT
commands=(full_run posting_run net_only_run floor_full floor_posting floor_net count_lines count_net_lines awk_table)
for ((b = 0; b < ${#baselines[@]}; b++)); do
  commands+=("baseline_run $b run-Y.cfg" "baseline_run $b run-N.cfg" "baseline_run $b run-X.cfg")
done
for command in "${commands[@]}"; do $command; done
echo "== timing ($repeats runs each)"
for ((i = 0; i < repeats; i++)); do
  for command in "${commands[@]}"; do
    start=$(now_ns)
    $command
    echo $((($(now_ns) - start) / 1000)) >>"$timings/${command// /_}"
  done
done

# The same full run with standard output an 80x25 terminal inside tmux,
# taking turns with the run to a file.
cat >"$timings/terminal.sh" <<SCRIPT
cd "$full"
for ((i = 0; i <= $repeats; i++)); do
  start=\$(date +%s%N)
  "$program" run-Y.cfg
  end=\$(date +%s%N)
  "$program" run-Y.cfg >screen.txt
  after=\$(date +%s%N)
  # The first turn only warms up.
  if [ \$i -gt 0 ]; then
    echo \$(((end - start) / 1000)) >>"$timings/terminal_run"
    echo \$(((after - end) / 1000)) >>"$timings/terminal_file_run"
  fi
done
tmux -L "$tmux_socket" wait-for -S measured
SCRIPT
tmux -L "$tmux_socket" new-session -d -x 80 -y 25 "bash '$timings/terminal.sh'"
tmux -L "$tmux_socket" wait-for measured

# Peak memory (KiB) of a full run.
peak_memory() {
  (cd "$1" && /usr/bin/time -f %M -o "$timings/memory" "$program" "$2" >/dev/null)
  tail -n 1 "$timings/memory"
}
memory_tenth=$(peak_memory "$data_dir/tenth" run-Y.cfg)
memory_full=$(peak_memory "$full" run-Y.cfg)
memory_full_tenth_exclusions=$(peak_memory "$full" run-Y-tenth-exclusions.cfg)
memory_100k_names=$(peak_memory "$full" run-Y-100000.cfg)
memory_1m_names=$(peak_memory "$full" run-Y-1000000.cfg)

# The system calls of one run: the total, then the names with the most
# calls, each with its count.
system_calls() {
  if ! command -v strace >/dev/null 2>&1; then
    echo "(strace is not installed)"
    return
  fi
  (cd "$full" && strace -c -f -o "$timings/strace" "$1" "$2" >screen.txt)
  awk '$NF == "total" { total = $(NF - 2) }
       $1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, $NF }
       END { print total, "total" }' "$timings/strace" |
    sort -k1,1nr | head -n 7 | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 } END { print "" }'
}
calls_full=$(system_calls "$program" run-Y.cfg)
calls_net=$(system_calls "$program" run-X.cfg)

# outputs PROGRAM CONFIGURATION: the report and the screen of one run under
# a stopped clock, as one text.
# The faketime wrapper fails whenever a stale semaphore of a killed run
# holds its process number, which on a busy machine is most of the time:
# the library is preloaded directly where it is found, which needs no
# semaphore, and the wrapper is tried again and again otherwise.
faketime_library=$(find /usr/lib -name libfaketime.so.1 -path '*faketime*' 2>/dev/null | head -n 1)
outputs() {
  if [ -n "$faketime_library" ]; then
    (cd "$full" && LD_PRELOAD="$faketime_library" FAKETIME='2026-07-04 09:05:07' "$1" "$2" >screen.txt 2>/dev/null)
    cat "$full/REPORT.PCB" "$full/screen.txt"
    return
  fi
  for _ in 1 2 3 4 5 6 7 8; do
    if (cd "$full" && faketime -f '2026-07-04 09:05:07' "$1" "$2" >screen.txt 2>/dev/null); then
      cat "$full/REPORT.PCB" "$full/screen.txt"
      return
    fi
  done
  echo "faketime failed"
}

# The awk table and the program's table hold the same rows.
(cd "$full" && "$program" run-X.cfg >screen.txt)
if diff -q <(grep -a '^@X0E    ' "$full/REPORT.PCB") <(grep -a '^@X0E    ' "$full/awk-table.txt") >/dev/null; then
  same_rows=yes
else
  same_rows=NO
fi
load_after=$(load)

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
kib() { echo $(($(stat -c %s "$1") / 1024)); }
full_us=$(median "$timings/full_run")
posting_us=$(median "$timings/posting_run")
net_us=$(median "$timings/net_only_run")
floor_full_us=$(median "$timings/floor_full")
floor_posting_us=$(median "$timings/floor_posting")
floor_net_us=$(median "$timings/floor_net")
wc_us=$(median "$timings/count_lines")
wc_net_us=$(median "$timings/count_net_lines")
awk_us=$(median "$timings/awk_table")
terminal_us=$(median "$timings/terminal_run")
terminal_file_us=$(median "$timings/terminal_file_run")
awk_name=$(readlink -f "$(command -v "$awk_program")")
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory_total=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
vector_unit=$(grep -q -w avx2 /proc/cpuinfo && echo "AVX2" || echo "no AVX2")
names_100k_kib=$(kib "$full/LEAVE-100000.OUT")
names_1m_kib=$(kib "$full/LEAVE-1000000.OUT")

cat <<REPORT

Machine: ${cpu_model:-unknown CPU}, $(nproc) cores, $memory_total, $vector_unit; $(uname -sr)
Load average (1, 5, 15 min): $load_before before, $load_after after

Inputs ($full): NET $(wc -l <"$full/NET") lines ($(stat -c %s "$full/NET") bytes),
post log $(($(wc -l <"$full/POSTLOG") - 5)) data lines, $(wc -l <"$full/LEAVE.OUT") exclusions,
database $((($(stat -c %s "$full/UUPCB.DBF") - 450) / 252)) records; line 4 = 32767 rows listed.
Median of $repeats runs, wall clock:

  full run, standard output a file          $(ms "$full_us") ms   (floor $(ms "$floor_full_us") ms, report $report_bytes_full bytes)
  posting only (line 8 "N"), to a file      $(ms "$posting_us") ms   (floor $(ms "$floor_posting_us") ms, report $report_bytes_posting bytes)
  NET file alone (line 8 "X"), to a file    $(ms "$net_us") ms   (floor $(ms "$floor_net_us") ms, report $report_bytes_net bytes)
  wc -l over the four input files           $(ms "$wc_us") ms
  wc -l NET                                 $(ms "$wc_net_us") ms
  mail_run_table.awk on the NET file        $(ms "$awk_us") ms   ($awk_name; same rows as the report: $same_rows)
  full run, standard output tmux 80x25      $(ms "$terminal_us") ms   (to a file, in turn with it: $(ms "$terminal_file_us") ms)

  full run / floor                          $(ratio "$full_us" "$floor_full_us")x    target: at most 1.3x
  posting only / floor                      $(ratio "$posting_us" "$floor_posting_us")x    target: at most 1.3x
  NET file alone / floor                    $(ratio "$net_us" "$floor_net_us")x    target: at most 1.2x
  awk / NET file alone                      $(ratio "$awk_us" "$net_us")x    target: at least 6x faster
  full run / wc -l                          $(ratio "$full_us" "$wc_us")x
  NET file alone / wc -l NET                $(ratio "$net_us" "$wc_net_us")x
  terminal / file                           $(ratio "$terminal_us" "$terminal_file_us")x    target: at most 1.2x

  peak memory, inputs at a tenth            $memory_tenth KiB
  peak memory, full inputs                  $memory_full KiB
  growth for tenfold inputs                 $(ratio "$memory_full" "$memory_tenth")x    target: flat
  full inputs, the tenth's exclusion list   $memory_full_tenth_exclusions KiB   ($(ratio "$memory_full_tenth_exclusions" "$memory_tenth")x)
  full inputs, 100,000 exclusions           $memory_100k_names KiB   (file $names_100k_kib KiB; the list: $(ratio "$((memory_100k_names - memory_full_tenth_exclusions))" "$names_100k_kib")x its file)
  full inputs, 1,000,000 exclusions         $memory_1m_names KiB   (file $names_1m_kib KiB; the list: $(ratio "$((memory_1m_names - memory_full_tenth_exclusions))" "$names_1m_kib")x its file)

System calls (strace -c -f): the total, then the most frequent
  full run                                  $calls_full
  NET file alone                            $calls_net
REPORT
for ((b = 0; b < ${#baselines[@]}; b++)); do
  baseline=${baselines[$b]}
  baseline_full_us=$(median "$timings/baseline_run_${b}_run-Y.cfg")
  baseline_posting_us=$(median "$timings/baseline_run_${b}_run-N.cfg")
  baseline_net_us=$(median "$timings/baseline_run_${b}_run-X.cfg")
  same_outputs="(faketime is not installed)"
  if command -v faketime >/dev/null 2>&1; then
    same_outputs=yes
    for configuration in run-Y.cfg run-N.cfg run-X.cfg run-Y-100000.cfg; do
      if [ "$(outputs "$baseline" "$configuration" | md5sum)" != "$(outputs "$program" "$configuration" | md5sum)" ]; then
        same_outputs=NO
      fi
    done
  fi
  cat <<REPORT

Earlier build $baseline, in the same turns (report and screen as this build's: $same_outputs):
  full run, standard output a file          $(ms "$baseline_full_us") ms   ($(ratio "$baseline_full_us" "$floor_full_us")x the floor; this build $(ratio "$baseline_full_us" "$full_us")x faster)
  posting only, to a file                   $(ms "$baseline_posting_us") ms   ($(ratio "$baseline_posting_us" "$floor_posting_us")x the floor; this build $(ratio "$baseline_posting_us" "$posting_us")x faster)
  NET file alone, to a file                 $(ms "$baseline_net_us") ms   ($(ratio "$baseline_net_us" "$floor_net_us")x the floor, mawk $(ratio "$awk_us" "$baseline_net_us")x slower; this build $(ratio "$baseline_net_us" "$net_us")x faster)
  system calls, full run                    $(system_calls "$baseline" run-Y.cfg)
  system calls, NET file alone              $(system_calls "$baseline" run-X.cfg)
REPORT
done
