#!/bin/sh
# strokeseg.exe under Wine writing over a file that another program holds
# open, as a spreadsheet holds a CSV file on Windows: the run fails with a
# reason the user can act on, and the file and its folder stay as they were.
#   wine_held_output.sh WINE EXE PRICES FOLDER
set -u
wine=$1 exe=$2 prices=$3 folder=$4
rm -rf "$folder" && mkdir -p "$folder" || exit 1
cd "$folder" || exit 1
mkfifo hold || exit 1
# cmd keeps out.csv open (for its redirection) until pause reads the end of
# the FIFO, which comes when this script closes descriptor 3.
"$wine" cmd /c "pause > out.csv" < hold > /dev/null 2>&1 &
holder=$!
exec 3> hold
tries=0
while [ ! -e out.csv ] && [ $tries -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
sleep 1
"$wine" "$exe" analyze "$prices" -o out.csv 2> errors.txt
status=$?
exec 3>&-
wait $holder
fail() { echo "FAIL: $1" >&2; cat errors.txt >&2; exit 1; }
[ $status -eq 1 ] || fail "exit code $status, not 1"
grep -q "out.csv: cannot put the result in place: .*close the file in any program that has it open" \
  errors.txt || fail "the message does not say what to do"
# (All that is in it is what pause wrote.)
! grep -q stroke out.csv || fail "the result was put in place after all"
left=$(ls | grep -v -x -e hold -e out.csv -e errors.txt)
[ -z "$left" ] || fail "left behind: $left"
echo "refused with: $(cat errors.txt)"
