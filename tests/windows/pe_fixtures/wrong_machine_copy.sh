#!/usr/bin/env bash
# wrong_machine_copy.sh DLL COPY: COPY is DLL with the machine field of its
# PE header set to x86-64 (0x8664), as a 64-bit build would carry.
set -euo pipefail
cp "$1" "$2"
pe_header=$(od -An -tu4 -j60 -N4 "$2" | tr -d ' ')
printf '\x64\x86' | dd of="$2" bs=1 seek=$((pe_header + 4)) conv=notrunc status=none
