#!/usr/bin/env bash
# check_x87.sh OBJDUMP DLL: the plug-in does its float work in SSE alone and
# has no x87 instruction, in its own code or in the runtime linked into it.
# One there (a float returned in st(0) by a function that was not inlined, a
# long double, the runtime's printf or exception support) would quiet
# signalling NaNs on load, round with the host's x87 precision and rounding
# and could trap under the host's x87 exception masks, none of which the
# calls set; so it fails the check. The one exception is the runtime's
# _fpreset (fninit), which only its TLS callback calls, on a thread attach
# that the callback is never handed: the DLL's thread-attach callback runs
# the TLS initialisers alone. Lists every x87 instruction of the DLL.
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

# The listing must name the functions, or the exception above could not be
# told from the rest: those of the core (namespace strokeseg and the export,
# whose names carry a leading underscore on 32-bit x86 alone) must be there.
core='^_?(_ZN9strokeseg|RegisterTdxFunc$)'
grep -Eq "^[0-9a-f]+ <${core#^}" <<<"$listing" ||
  fail "no function of the core found: the DLL has no symbols to check"

echo "x87 instructions in $dll (function, instruction, count):"
if [[ -n $x87 ]]; then sort <<<"$x87" | uniq -c | awk '{ print "  " $2 "  " $3 "  " $1 }'; fi
stray=$(awk -F'\t' '!($1 ~ /^__?fpreset$/ && $2 == "fninit") { print $1 " " $2 }' <<<"$x87" |
  sort -u)
[[ -z $stray ]] || fail "x87 instructions: $(tr '\n' ';' <<<"$stray")"
echo "x87 check passed"
