/*
 * Reads the PE headers of a module already mapped into the process, treating its HMODULE as the
 * image's base address and adding that base to the relative addresses found there.
 */
#include "module_image.h"

namespace {

// The module must be a mapped 32-bit image, because the 32-bit header layout is assumed.
const IMAGE_NT_HEADERS32* NtHeaders(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

}  // namespace

bool FindSection(HMODULE module, const void* address, ModuleSection* section) {
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto target = reinterpret_cast<uintptr_t>(address);
    const IMAGE_NT_HEADERS32* nt = NtHeaders(module);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        const uintptr_t begin = base + sections[i].VirtualAddress;
        const uintptr_t end = begin + sections[i].Misc.VirtualSize;
        // The end is exclusive: for a section from 0x1000 to 0x1800, 0x17ff matches and 0x1800
        // does not.
        if (target < begin || target >= end) continue;
        const char* name = reinterpret_cast<const char*>(sections[i].Name);
        // A name of eight characters fills the field without a terminating null, hence the bounded
        // length.
        section->name.assign(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
        section->begin = begin;
        section->end = end;
        section->characteristics = sections[i].Characteristics;
        return true;
    }
    return false;
}

const void* EntryPoint(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    return base + NtHeaders(module)->OptionalHeader.AddressOfEntryPoint;
}
