#!/bin/sh
# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): ctest names each
# skipped test but not why, so print the reason that each skipped Google Test
# gave (the line after its "FILE:LINE: Skipped").
#
#   report_skipped_tests.sh LAST_TEST_LOG

log=$1
# While ctest runs, the log is written under a temporary name.
[ -f "$log.tmp" ] && log=$log.tmp
[ -f "$log" ] || exit 0
# The hold space keeps the name of the test whose output is being read.
reasons=$(sed -n -e '/^[0-9]*\/[0-9]* Test: /{s/^[^:]*: //;h;}' \
  -e '/:[0-9]*: Skipped$/{n;G;s/^\(.*\)\n\(.*\)$/	\2: \1/;p;}' "$log")
[ -n "$reasons" ] || exit 0
printf 'Why they were skipped:\n%s\n' "$reasons"
