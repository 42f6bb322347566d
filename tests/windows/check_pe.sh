#!/usr/bin/env bash
# check_pe.sh OBJDUMP MACHINE DLL: checks the plug-in the way Windows and the
# terminal see it, from the headers that `objdump -p` prints. Passes only for
# a DLL of MACHINE (i386: a PE32 file for the 32-bit terminal; x86-64: a
# PE32+ file for the 64-bit one) whose one export is RegisterTdxFunc,
# undecorated, at ordinal 1, and which imports nothing but DLLs that every
# Windows has.
set -euo pipefail
objdump=$1
machine=$2
dll=$3
case $machine in
  i386) magic=010b format=PE32 ;;
  x86-64) magic=020b format=PE32+ ;;
  *)
    echo "check_pe.sh: MACHINE is i386 or x86-64, not $machine" >&2
    exit 2
    ;;
esac

# The static C and C++ runtimes leave these; anything else (libgcc_s_*.dll,
# libstdc++-6.dll, libwinpthread-1.dll, a vcruntime) would be missing on a
# clean machine.
system_dlls="kernel32.dll msvcrt.dll"

fail() {
  echo "PE check failed: $dll: $*"
  exit 1
}

headers=$("$objdump" -p "$dll" 2>&1) || fail "machine: objdump cannot read it as a PE file: $headers"
grep -q "file format pei-$machine\$" <<<"$headers" ||
  fail "machine: not $machine ($(grep -o 'file format .*' <<<"$headers"))"
grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || fail "machine: no $format optional header"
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

echo "PE check passed: $dll: $format $machine DLL, export RegisterTdxFunc at ordinal 1, imports ${imports% }"
