#!/usr/bin/env bash
# check_pe.sh OBJDUMP DLL: checks the plug-in the way Windows and the terminal
# see it, from the headers that `objdump -p` prints. Passes only for a
# 32-bit x86 DLL whose one export is RegisterTdxFunc, undecorated, at
# ordinal 1, and which imports nothing but DLLs that every Windows has.
set -euo pipefail
objdump=$1
dll=$2

# The static C and C++ runtimes leave these; anything else (libgcc_s_*.dll,
# libstdc++-6.dll, libwinpthread-1.dll, a vcruntime) would be missing on a
# clean machine.
system_dlls="kernel32.dll msvcrt.dll"

fail() {
  echo "PE check failed: $dll: $*"
  exit 1
}

headers=$("$objdump" -p "$dll" 2>&1) || fail "machine: objdump cannot read it as a PE file: $headers"
grep -q 'file format pei-i386$' <<<"$headers" ||
  fail "machine: not 32-bit x86 ($(grep -o 'file format .*' <<<"$headers"))"
grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "machine: no PE32 optional header"
sed -n '/^Characteristics/,/^$/p' <<<"$headers" | grep -qx $'\tDLL' || fail "not a DLL"

# Export Address Table lines: "[   0] +base[   1] 1d50 Export RVA";
# name table lines after "[Ordinal/Name Pointer] Table": "[   0] Name".
ordinals=$(sed -n 's/^\t\[ *[0-9]*\] +base\[ *\([0-9]*\)\].*/\1/p' <<<"$headers" | tr '\n' ' ')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] \(.*\)$/\1/p' <<<"$headers" |
  tr '\n' ' ')
[ "$names" = "RegisterTdxFunc " ] || fail "exports: '${names% }' where RegisterTdxFunc alone was expected"
[ "$ordinals" = "1 " ] || fail "exports: ordinals '${ordinals% }' where 1 alone was expected"

imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '\n' ' ')
for import in $imports; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$import")
  [[ " $system_dlls " == *" $lower "* ]] || fail "imports: $import is no system DLL (imports: ${imports% })"
done

echo "PE check passed: $dll: PE32 i386 DLL, export RegisterTdxFunc at ordinal 1, imports ${imports% }"
