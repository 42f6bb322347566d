#!/usr/bin/env bash
# check_x87.sh OBJDUMP DLL: the plug-in's own code does its float work in SSE
# alone. An x87 instruction there (a float returned in st(0) by a function
# that was not inlined, a long double) would quiet signalling NaNs on load and
# round with the host's x87 precision and rounding, so it fails the check;
# allowed are only the control-word, status-word and environment stores and
# loads with which the calculation functions save, set and restore the x87
# state. Lists every x87 instruction of the DLL, the runtime's included.
set -euo pipefail
objdump=$1
dll=$2

fail() {
  echo "x87 check failed: $dll: $*"
  exit 1
}

listing=$("$objdump" -d "$dll") || fail "objdump cannot disassemble it"

# "function<TAB>mnemonic" for every instruction whose mnemonic begins with f
# (x87, or fxsave and fxrstor) or is wait, behind any prefix.
x87=$(awk -F'\t' '
  /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
  NF >= 3 {
    n = split($3, word, " "); i = 1
    while (i < n && word[i] ~ /^(lock|rep|repz|repnz|repe|repne|data16|addr16|data32|addr32)$/) i++
    if (word[i] ~ /^f/ || word[i] ~ /^f?wait$/) print fn "\t" word[i]
  }' <<<"$listing")

# The core: the functions of namespace strokeseg and the export. Without
# symbols there would be nothing to look at, which must not pass.
core='^(__ZN9strokeseg|_RegisterTdxFunc$)'
grep -Eq "^[0-9a-f]+ <${core#^}" <<<"$listing" ||
  fail "no function of the core found: the DLL has no symbols to check"
allowed='^(fnstcw|fnstsw|fldcw|fnstenv|fldenv)$'

echo "x87 instructions in $dll (function, instruction, count):"
if [[ -n $x87 ]]; then sort <<<"$x87" | uniq -c | awk '{ print "  " $2 "  " $3 "  " $1 }'; fi
stray=$(awk -F'\t' -v core="$core" -v allowed="$allowed" \
  '$1 ~ core && $2 !~ allowed { print $1 " " $2 }' <<<"$x87" | sort -u)
[[ -z $stray ]] || fail "x87 instructions in the core: $(tr '\n' ';' <<<"$stray")"
echo "x87 check passed"
