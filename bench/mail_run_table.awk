# The mail-run table and its rate summary in plain awk: what a system
# operator might write instead of the program. Reads the NET file twice,
# once to count its lines and once to list the last `keep` of them:
#
#   awk -v keep=12 -f bench/mail_run_table.awk NET NET > table.txt
#
# Columns as the gateway writes them: date 1-9, start 12-16, end 18-22,
# host 25-35, packets sent from 37, received from 47, the rate in the last
# nine characters ("  2400cps").

NR == FNR { total++; next }

FNR == 1 {
  skip = total - keep
  if (skip < 0) skip = 1
}

FNR <= skip { next }

{
  sub(/\r$/, "")
  date = substr($0, 1, 9)
  start = substr($0, 12, 5)
  finish = substr($0, 18, 5)
  host = toupper(substr($0, 25, 11))

  split(substr($0, 37, 14), sent_words, " ")
  split(substr($0, 47, 12), received_words, " ")
  sent = sent_words[1]
  received = received_words[1]

  rate_text = substr($0, length($0) - 8)
  gsub(/ /, "", rate_text)
  rate = rate_text + 0
  shown_rate = substr(rate_text, 1, length(rate_text) - 3)

  sent_total += sent
  received_total += received
  rate_sum += shown_rate
  rows++
  if (rows == 1 || rate < lowest) lowest = rate
  if (rows == 1 || rate > highest) highest = rate

  printf "@X0E    %s    %s-%s   %s     %-12s%-12s%s@X07\r\n", date, start, finish, host, sent, received, shown_rate
}

END {
  average = rows > 0 ? int(rate_sum / rows + 0.5) : 0
  printf "\r\n     @X0CCPS rate information@X07\r\n"
  printf "                           @X0BTotal pkts sent :@X0C %d@X07\r\n", sent_total
  printf "                           @X0BTotal pkts rcvd :@X0C %d@X07\r\n", received_total
  printf "                           @X0BLowest cps rate :@X0D %d@X07\r\n", lowest
  printf "                          @X0BHighest cps rate :@X0A %d@X07\r\n", highest
  printf "                          @X0BAverage cps rate :@X0C %d@X07\r\n", average
}
