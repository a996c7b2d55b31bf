#!/usr/bin/env bash
# Writes a folder for timing a whole run on a large NET file:
#   bench/make_net_file.sh FOLDER [LINES]
# FOLDER gets NET (LINES mail runs, 1,000,000 by default, CR LF ended), a
# configuration (tervalis.cfg) and a post log of five header lines. Entries
# to keep is a 16-bit value: the configuration asks for LINES when that fits,
# else for 32767, the most it can list (the run still reads every line, to
# count them and to skip the first ones). Then, for example:
#   cd FOLDER && /usr/bin/time -v tervalis tervalis.cfg > /dev/null
#   /usr/bin/time -v wc -l NET
set -euo pipefail
folder=${1:?usage: make_net_file.sh FOLDER [LINES]}
lines=${2:-1000000}
mkdir -p "$folder"
cd "$folder"

# Columns: date 1-9, start 12-16, end 18-22, host 25-35, sent from 37,
# received from 47, bytes from 56, the rate in the last nine.
awk -v lines="$lines" 'BEGIN {
  split("uunet psi.net netcom.com mindvox gw.holonet", hosts, " ")
  split("960 1180 1420 1604 1650 1702 2400 3120 14400", rates, " ")
  for (i = 0; i < lines; i++) {
    minute = (i * 7) % 1440
    printf "%02d-Jul-94  %02d:%02d-%02d:%02d  %-11s %-9d %-8d %-9d%6dcps\r\n",
      i % 28 + 1, int(minute / 60), minute % 60, int((minute + 13) % 1440 / 60), (minute + 13) % 60,
      hosts[i % 5 + 1], i % 400, (i * 13) % 6000 + 10, (i * 13) % 6000 * 2211, rates[i % 9 + 1]
  }
}' > NET

entries=$(( lines < 32767 ? lines : 32767 ))
printf '%s\r\n' NET UUPCB.DBF LEAVE.OUT "$entries" "Benchmark BBS" "" Tervalis.PCB X POSTLOG > tervalis.cfg
printf '%s\r\n' "UUPCB post log" "Mail run" "" "Conf# Conference    Newsgroup    Count" "-----" > POSTLOG
