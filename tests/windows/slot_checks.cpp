/*
 * Loads the plug-in DLL and checks two parts of its contract: how RegisterTdxFunc fills the
 * caller's slot, and how the function table is laid out byte by byte in memory. Each check loads
 * the plug-in for itself, records its findings in the CheckLog and unloads at the end, while a
 * failed load ends the check early without an unload. The table address that the loader leaves in
 * plugin.table is the reference value: the slot must receive it, and the raw bytes are read from
 * it.
 */
#include <cstdio>
#include <cstring>

#include "host_checks.h"
#include "module_image.h"
#include "plugin_loading.h"

namespace {

// Guard words around the slot: RegisterTdxFunc may write the slot alone.
struct GuardedSlot {
    uintptr_t before = 0xa5a5a5a5u;
    const FuncTableEntry* slot = nullptr;
    uintptr_t after = 0x5a5a5a5au;
};

bool GuardsIntact(const GuardedSlot& s) {
    return s.before == 0xa5a5a5a5u && s.after == 0x5a5a5a5au;
}

// Turns a plain number into a pointer that stands for a table already held. The result is only
// stored and compared here, never dereferenced.
const FuncTableEntry* FakeTable(uintptr_t value) {
    return reinterpret_cast<const FuncTableEntry*>(value);
}

// Assembles the value byte by byte, lowest byte first, so it can read from offsets that are not
// multiples of four. The bytes 10 20 00 30 (hex) give 0x30002010.
uint32_t ReadLittle32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string HexBytes(const unsigned char* bytes, size_t count) {
    std::string text;
    // Exactly enough for the longest piece: a space, two hex digits and the terminating zero.
    char cell[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, "%s%02x", i ? " " : "", bytes[i]);
        text += cell;
    }
    return text;
}

// Passes only when the address falls into a section of the module that is marked executable. The
// section is read only if FindSection succeeded, so the message names it just for an address
// inside the DLL but in the wrong place.
void ExpectCodeOfTheDll(HMODULE module, uint32_t address, const std::string& what, CheckLog* log) {
    ModuleSection section;
    const bool inside = FindSection(module, reinterpret_cast<const void*>(address), &section);
    Expect(log, inside && (section.characteristics & IMAGE_SCN_MEM_EXECUTE) != 0,
           what + " " + Hex32(address) + " is no code of the DLL" +
               (inside ? " (it lies in " + section.name + ")" : ""));
}

}  // namespace

void CheckSlotSemantics(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    if (!LoadPluginUnderTest(setup, &plugin, log)) return;
    const RegisterTdxFuncPointer registerTdxFunc = RegisterExport(plugin);
    if (Expect(log, registerTdxFunc != nullptr, "GetProcAddress finds no RegisterTdxFunc")) {
        GuardedSlot s;
        // The slot starts as null, which is the one state in which the function may write: it must
        // return 1 and store the table address.
        int32_t result = registerTdxFunc(&s.slot);
        Expect(log, result == 1, "empty slot: result " + std::to_string(result) + ", expected 1");
        Expect(log, s.slot == plugin.table, "empty slot: it does not receive the table address");
        Expect(log, GuardsIntact(s), "empty slot: the memory beside the slot was written");

        // The slot now holds the table from the first call, so this call must return 0 and leave
        // it alone.
        result = registerTdxFunc(&s.slot);
        Expect(log, result == 0,
               "second call on the same slot: result " + std::to_string(result) + ", expected 0");
        Expect(log, s.slot == plugin.table, "second call on the same slot: the slot was changed");

        int local = 0;
        // Any non-null value counts as a filled slot, even one that is no table: a very low
        // address, the highest one and an address on this stack. A function that compared the slot
        // with its own table, or followed the pointer, would go wrong here.
        for (const FuncTableEntry* held : {FakeTable(1), FakeTable(0xffffffffu),
                                           FakeTable(reinterpret_cast<uintptr_t>(&local))}) {
            GuardedSlot set;
            set.slot = held;
            const std::string what = "slot holding " + Hex32(reinterpret_cast<uintptr_t>(held));
            result = registerTdxFunc(&set.slot);
            Expect(log, result == 0, what + ": result " + std::to_string(result) + ", expected 0");
            Expect(log, set.slot == held && GuardsIntact(set), what + ": memory was written");
        }
    }
    UnloadPlugin(&plugin);
}

void CheckTableBytes(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    if (!LoadPluginUnderTest(setup, &plugin, log)) return;
    const FuncTableEntry* table = plugin.table;
    // Three records of 6 bytes, each a 2-byte number followed by a 4-byte address without padding.
    // They start at bytes 0, 6 and 12, and the third is the all-zero end record.
    unsigned char bytes[18];
    std::memcpy(bytes, table, sizeof bytes);
    Note(*log, "funcTable at " + Hex32(reinterpret_cast<uintptr_t>(table)) + ": " +
                   HexBytes(bytes, sizeof bytes));

    // The addresses follow the 2-byte numbers: 0 + 2 = 2 for the first record and 6 + 2 = 8 for
    // the second.
    const uint32_t first = ReadLittle32(bytes + 2);
    const uint32_t second = ReadLittle32(bytes + 8);
    Expect(log, bytes[0] == STROKESEG_CALC_STROKES && bytes[1] == 0,
           "bytes 0-1 are not the number 1");
    Expect(log, bytes[6] == STROKESEG_CALC_SEGMENTS && bytes[7] == 0,
           "bytes 6-7 are not the number 2");
    const unsigned char zeros[6] = {};
    Expect(log, std::memcmp(bytes + 12, zeros, sizeof zeros) == 0, "bytes 12-17 are not all zero");
    Expect(log, first != second, "functions 1 and 2 have the same address");

    // The host emulator reads the same addresses through the packed record.
    Expect(log, reinterpret_cast<uintptr_t>(FindFunction(plugin, STROKESEG_CALC_STROKES)) == first,
           "the packed record disagrees with bytes 2-5");
    Expect(log,
           reinterpret_cast<uintptr_t>(FindFunction(plugin, STROKESEG_CALC_SEGMENTS)) == second,
           "the packed record disagrees with bytes 8-11");

    const HMODULE module = ModuleOf(plugin);
    ExpectCodeOfTheDll(module, first, "function 1 at", log);
    ExpectCodeOfTheDll(module, second, "function 2 at", log);
    // The table must lie inside the DLL's own image, in a section without the write flag, so that
    // a host's stray write faults instead of changing the addresses.
    ModuleSection section;
    const bool inside = FindSection(module, table, &section);
    Expect(log, inside && (section.characteristics & IMAGE_SCN_MEM_WRITE) == 0,
           "funcTable does not lie in read-only data of the DLL" +
               (inside ? " (it lies in " + section.name + ")" : ""));
    UnloadPlugin(&plugin);
}
