/*
 * Checks how RegisterTdxFunc treats the slot it is given, and the raw bytes of the table it hands
 * out. The slot check calls the export directly with prepared slots and compares them with the
 * table address the loader obtained. The table check decodes a copy of the bytes by hand, then
 * holds the result against the loader's own lookup and the DLL's sections. Once the DLL is loaded,
 * both run through to UnloadPlugin even when expectations fail, because Expect only records them.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host_checks.h"
#include "module_image.h"
#include "plugin_loading.h"

namespace {

// Guard words around the slot: RegisterTdxFunc may write the slot alone.
struct GuardedSlot {
    // As wide as the slot, so no padding lies between them and a write that runs over the slot on
    // either side lands in a guard word.
    uintptr_t before = 0xa5a5a5a5u;
    const FuncTableEntry* slot = nullptr;
    uintptr_t after = 0x5a5a5a5au;
};

bool GuardsIntact(const GuardedSlot& s) {
    return s.before == 0xa5a5a5a5u && s.after == 0x5a5a5a5au;
}

// Makes a slot value that is only stored and compared here, never followed.
const FuncTableEntry* FakeTable(uintptr_t value) {
    return reinterpret_cast<const FuncTableEntry*>(value);
}

// The table as a host compiled from the same packed declaration reads it:
// entries of a 2-byte number and a pointer-sized address, no padding.
constexpr size_t kAddressBytes = sizeof(CalcFunc);
// With 4-byte addresses the entries take 6 bytes and start at 0, 6 and 12; with 8-byte ones they
// take 10 and start at 0, 10 and 20.
constexpr size_t kEntryBytes = 2 + kAddressBytes;
constexpr size_t kTableBytes = 3 * kEntryBytes;

// Goes from the last byte to the first, shifting each in from below: 78 56 34 12 gives 0x12,
// 0x1234, 0x123456, 0x12345678. Reading single bytes also avoids an unaligned load, as the address
// sits 2 bytes into its entry.
uintptr_t ReadLittleAddress(const unsigned char* bytes) {
    uint64_t value = 0;
    for (size_t i = kAddressBytes; i-- > 0;) value = value << 8 | bytes[i];
    return static_cast<uintptr_t>(value);
}

std::string HexBytes(const unsigned char* bytes, size_t count) {
    std::string text;
    // Room for a space, two hex digits and the terminating null.
    char cell[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, "%s%02x", i ? " " : "", bytes[i]);
        text += cell;
    }
    return text;
}

void ExpectCodeOfTheDll(HMODULE module, uintptr_t address, const std::string& what, CheckLog* log) {
    ModuleSection section;
    const bool inside = FindSection(module, reinterpret_cast<const void*>(address), &section);
    // The section's fields count only when FindSection succeeded, so inside is tested first, here
    // and in the message.
    Expect(log, inside && (section.characteristics & IMAGE_SCN_MEM_EXECUTE) != 0,
           what + " " + HexAddress(address) + " is no code of the DLL" +
               (inside ? " (it lies in " + section.name + ")" : ""));
}

}  // namespace

void CheckSlotSemantics(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    if (!LoadPluginUnderTest(setup, &plugin, log)) return;
    const RegisterTdxFuncPointer registerTdxFunc = RegisterExport(plugin);
    // Expect hands the condition back, so a missing export skips the calls but still reaches
    // UnloadPlugin.
    if (Expect(log, registerTdxFunc != nullptr, "GetProcAddress finds no RegisterTdxFunc")) {
        GuardedSlot s;
        int32_t result = registerTdxFunc(&s.slot);
        Expect(log, result == 1, "empty slot: result " + std::to_string(result) + ", expected 1");
        Expect(log, s.slot == plugin.table, "empty slot: it does not receive the table address");
        Expect(log, GuardsIntact(s), "empty slot: the memory beside the slot was written");

        // The slot now holds the table from the first call, so it counts as filled: the result has
        // to be 0 and the address has to stay.
        result = registerTdxFunc(&s.slot);
        Expect(log, result == 0,
               "second call on the same slot: result " + std::to_string(result) + ", expected 0");
        Expect(log, s.slot == plugin.table, "second call on the same slot: the slot was changed");

        int local = 0;
        // Any value but null has to count as filled. 1 and UINTPTR_MAX are no usable table
        // addresses, so an export that followed them would be likely to crash; the address of
        // local is readable but holds no table.
        for (const FuncTableEntry* held : {FakeTable(1), FakeTable(UINTPTR_MAX),
                                           FakeTable(reinterpret_cast<uintptr_t>(&local))}) {
            GuardedSlot set;
            set.slot = held;
            const std::string what =
                "slot holding " + HexAddress(reinterpret_cast<uintptr_t>(held));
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
    unsigned char bytes[kTableBytes];
    std::memcpy(bytes, table, sizeof bytes);
    Note(*log, "funcTable at " + HexAddress(reinterpret_cast<uintptr_t>(table)) + ": " +
                   HexBytes(bytes, sizeof bytes));

    const unsigned char* second = bytes + kEntryBytes;
    const unsigned char* end = bytes + 2 * kEntryBytes;
    const uintptr_t strokes = ReadLittleAddress(bytes + 2);
    const uintptr_t segments = ReadLittleAddress(second + 2);
    // Names an inclusive span for the messages: range(10, 2) gives "bytes 10-11".
    const auto range = [](size_t from, size_t count) {
        return "bytes " + std::to_string(from) + "-" + std::to_string(from + count - 1);
    };
    // The number is checked byte by byte, low byte first, so the layout is tested without relying
    // on the packed struct.
    Expect(log, bytes[0] == STROKESEG_CALC_STROKES && bytes[1] == 0,
           range(0, 2) + " are not the number 1");
    Expect(log, second[0] == STROKESEG_CALC_SEGMENTS && second[1] == 0,
           range(kEntryBytes, 2) + " are not the number 2");
    const unsigned char zeros[kEntryBytes] = {};
    // The whole third entry has to be zero, its address as well as its number.
    Expect(log, std::memcmp(end, zeros, kEntryBytes) == 0,
           range(2 * kEntryBytes, kEntryBytes) + " are not all zero");
    Expect(log, strokes != segments, "functions 1 and 2 have the same address");

    // The host emulator reads the same addresses through the packed record.
    Expect(log,
           reinterpret_cast<uintptr_t>(FindFunction(plugin, STROKESEG_CALC_STROKES)) == strokes,
           "the packed record disagrees with " + range(2, kAddressBytes));
    Expect(log,
           reinterpret_cast<uintptr_t>(FindFunction(plugin, STROKESEG_CALC_SEGMENTS)) == segments,
           "the packed record disagrees with " + range(kEntryBytes + 2, kAddressBytes));

    const HMODULE module = ModuleOf(plugin);
    ExpectCodeOfTheDll(module, strokes, "function 1 at", log);
    ExpectCodeOfTheDll(module, segments, "function 2 at", log);
    ModuleSection section;
    const bool inside = FindSection(module, table, &section);
    // Being found in a section proves that the table lies inside the DLL's image; the missing
    // write flag proves that the section is mapped read-only.
    Expect(log, inside && (section.characteristics & IMAGE_SCN_MEM_WRITE) == 0,
           "funcTable does not lie in read-only data of the DLL" +
               (inside ? " (it lies in " + section.name + ")" : ""));
    UnloadPlugin(&plugin);
}
