#!/usr/bin/env bash
# wrong_machine_copy.sh DLL MACHINE COPY: COPY is DLL with the machine field
# of its PE header set to MACHINE (i386: 0x14c, x86-64: 0x8664), as a build
# for the other width would carry.
set -euo pipefail
case $2 in
  i386) field='\x4c\x01' ;;
  x86-64) field='\x64\x86' ;;
  *)
    echo "wrong_machine_copy.sh: MACHINE is i386 or x86-64, not $2" >&2
    exit 2
    ;;
esac
cp "$1" "$3"
pe_header=$(od -An -tu4 -j60 -N4 "$3" | tr -d ' ')
printf "$field" | dd of="$3" bs=1 seek=$((pe_header + 4)) conv=notrunc status=none
