// The check groups of the Windows test host, each run as its own CTest test.
#pragma once

#include "host_check.h"

// RegisterTdxFunc fills an empty slot with the table, keeps any other value
// and touches nothing beside the slot.
void CheckSlotSemantics(const HostSetup& setup, CheckLog* log);

// The bytes of the table, 18 in a 32-bit DLL and 30 in a 64-bit one: 1 and
// function 1, 2 and function 2, an all-zero entry; the addresses point into
// the DLL's code, the table lies in read-only data.
void CheckTableBytes(const HostSetup& setup, CheckLog* log);

// Every call through funcAddress and RegisterTdxFunc leaves the stack pointer
// and the registers that the callee must preserve as they were: the caller
// pops (cdecl on 32-bit x86), and the x64 convention's rbx, rbp, rdi, rsi,
// r12 to r15 and xmm6 to xmm15 come back unchanged on x86-64.
void CheckCallerPopsArguments(const HostSetup& setup, CheckLog* log);

// The whole case table of both functions, bit for bit.
void CheckCaseTable(const HostSetup& setup, CheckLog* log);

// Both functions on every sample price history give the same bits as the
// native build gave during the same test run.
void CheckSamplePricesMatchNative(const HostSetup& setup, CheckLog* log);

// Several Windows threads calling both functions at once get the results of
// a single thread.
void CheckConcurrentCalls(const HostSetup& setup, CheckLog* log);

// After FreeLibrary the DLL is gone; loaded again it hands out a working
// table.
void CheckFreeAndReload(const HostSetup& setup, CheckLog* log);

// The case table and random series with the inputs in read-only pages and
// out flush against inaccessible pages (tests/guard/).
void CheckGuardPages(const HostSetup& setup, CheckLog* log);

// DllMain returns TRUE for every reason code, whatever its arguments.
void CheckDllMainAcceptsEverything(const HostSetup& setup, CheckLog* log);

// The case table and the random series under hostile MXCSR and x87 states
// (exceptions unmasked, other rounding and precision, FTZ and DAZ, sticky
// flags): the default state's bits, no exception, the host's state unchanged.
void CheckHostFloatStates(const HostSetup& setup, CheckLog* log);

// Function 1 on each of its instruction paths (scalar, SSE2 lanes, AVX2 lanes
// where the processor has it) and through the DLL: the case table and long
// random and adversarial series, against the literal model.
void CheckStrokePaths(const HostSetup& setup, CheckLog* log);
