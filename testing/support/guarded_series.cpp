/*
 * Each constructor maps a block that is inaccessible throughout, opens the pages between the first
 * and the last to write the canary and the values, then sets the access asked for. The object also
 * enters a fixed table of live series, which the fault handler searches to turn an address into a
 * bar number. The destructor therefore clears the table entry before it unmaps. A failed mapping
 * or protection change aborts the program, so no series exists without its guard pages. Reports
 * appear only once InstallGuardFaultReport has run.
 */
#include "guarded_series.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr unsigned char kCanary = 0xA5;

size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

char* MapInaccessible(size_t bytes) {
#ifdef _WIN32
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (p == nullptr) std::abort();
#else
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
#endif
    return static_cast<char*>(p);
}

void Protect(char* p, size_t bytes, Access access) {
#ifdef _WIN32
    const DWORD mode = access == Access::ReadWrite  ? PAGE_READWRITE
                       : access == Access::ReadOnly ? PAGE_READONLY
                                                    : PAGE_NOACCESS;
    DWORD old = 0;
    if (!VirtualProtect(p, bytes, mode, &old)) std::abort();
#else
    const int mode = access == Access::ReadWrite  ? PROT_READ | PROT_WRITE
                     : access == Access::ReadOnly ? PROT_READ
                                                  : PROT_NONE;
    if (mprotect(p, bytes, mode) != 0) std::abort();
#endif
}

void Unmap(char* p, size_t bytes) {
#ifdef _WIN32
    (void)bytes;
    // MEM_RELEASE requires a size of 0 and the base address that VirtualAlloc returned, so p must
    // be the start of the mapping.
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, bytes);
#endif
}

// The live series, for the fault report.
constexpr int kMaxLive = 64;
// Null marks a free slot; static storage makes every slot start out null.
const GuardedSeries* live[kMaxLive];
std::mutex liveMutex;

// Takes the first free slot. When all 64 are taken the series stays out of the table, and a fault
// in its mapping is reported as outside every guarded series.
void Register(const GuardedSeries* s) {
    std::lock_guard<std::mutex> lock(liveMutex);
    for (auto& slot : live) {
        if (slot == nullptr) {
            slot = s;
            return;
        }
    }
}

void Unregister(const GuardedSeries* s) {
    std::lock_guard<std::mutex> lock(liveMutex);
    for (auto& slot : live) {
        if (slot == s) slot = nullptr;
    }
}

// Names the series whose mapping holds address, and the bar there.
void DescribeFault(uintptr_t address, char* text, size_t size) {
    for (const GuardedSeries* s : live) {
        if (s == nullptr) continue;
        const auto begin = reinterpret_cast<uintptr_t>(s->mapping);
        // The range includes both guard pages, so a hit just before or after the series is still
        // matched to it.
        if (address < begin || address >= begin + s->mappingBytes) continue;
        const auto first = reinterpret_cast<intptr_t>(s->series);
        const intptr_t offset = static_cast<intptr_t>(address) - first;
        // Rounds down for negative offsets too: byte offsets -4 to -1 all give bar -1, and -5
        // gives (-8) / 4 = -2. Plain division would report offset -1 as bar 0.
        const intptr_t bar = offset >= 0 ? offset / 4 : (offset - 3) / 4;
        std::snprintf(text, size,
                      "guard page hit: bar %ld of a series of %zu bars (%s), address %p\n",
                      static_cast<long>(bar), s->count,
                      s->access == Access::None       ? "not to be touched"
                      : s->access == Access::ReadOnly ? "read-only input"
                                                      : "out",
                      reinterpret_cast<void*>(address));
        return;
    }
    std::snprintf(text, size, "fault outside every guarded series, address %p\n",
                  reinterpret_cast<void*>(address));
}

#ifdef _WIN32
LONG WINAPI OnFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    char text[256];
    // For an access violation, element 1 holds the address that was accessed; element 0 tells the
    // kind of access.
    DescribeFault(static_cast<uintptr_t>(record->ExceptionInformation[1]), text, sizeof text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}
#else
struct sigaction previousSegv, previousBus;

// Prints the report, then puts the previous handlers back and returns: the
// access faults again and goes to them (a sanitizer's report, or the end of
// the program).
void OnFault(int, siginfo_t* info, void*) {
    char text[256];
    DescribeFault(reinterpret_cast<uintptr_t>(info->si_addr), text, sizeof text);
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
}
#endif

}  // namespace

GuardedSeries::GuardedSeries(size_t n, float fill, Flush flush, Access a) : count(n), access(a) {
    const size_t page = PageSize();
    const size_t bytes = n * sizeof(float);
    // Rounds up to whole pages: with 4096-byte pages, 1000 floats take 4000 bytes and get one
    // page. An empty series still gets a page, so the mapping has the same layout.
    pagesBytes = bytes == 0 ? page : (bytes + page - 1) / page * page;
    mappingBytes = pagesBytes + 2 * page;
    mapping = MapInaccessible(mappingBytes);
    pages = mapping + page;
    Protect(pages, pagesBytes, Access::ReadWrite);
    std::memset(pages, kCanary, pagesBytes);
    // In the 1000-float example the series starts 96 bytes into the page and ends exactly at the
    // guard page. The start stays aligned for float because both sizes are multiples of 4.
    char* first = flush == Flush::AgainstEnd ? pages + pagesBytes - bytes : pages;
    series = reinterpret_cast<float*>(first);
    for (size_t i = 0; i < n; ++i) series[i] = fill;
    Protect(pages, pagesBytes, access);
    Register(this);
}

GuardedSeries::GuardedSeries(const std::vector<float>& values, Flush flush, Access a)
    : GuardedSeries(values.size(), 0.0f, flush, Access::ReadWrite) {
    if (!values.empty()) std::memcpy(series, values.data(), values.size() * sizeof(float));
    access = a;
    Protect(pages, pagesBytes, access);
}

GuardedSeries::~GuardedSeries() {
    Unregister(this);
    Unmap(mapping, mappingBytes);
}

std::vector<float> GuardedSeries::Values() const {
    return std::vector<float>(series, series + count);
}

bool GuardedSeries::CanaryIntact() const {
    const char* first = reinterpret_cast<const char*>(series);
    const char* last = first + count * sizeof(float);
    for (const char* p = pages; p < pages + pagesBytes; ++p) {
        // Checks only the bytes outside the series; if the series fills its pages exactly there
        // are none, and the result is true.
        if ((p < first || p >= last) && static_cast<unsigned char>(*p) != kCanary) return false;
    }
    return true;
}

void InstallGuardFaultReport() {
    static bool installed = false;
    // Installing twice would save OnFault itself as the previous handler, and a fault would then
    // return to it forever.
    if (installed) return;
    installed = true;
#ifdef _WIN32
    SetUnhandledExceptionFilter(OnFault);
#else
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
    // Some systems, macOS among them, can raise SIGBUS rather than SIGSEGV for a protected page.
    sigaction(SIGBUS, &action, &previousBus);
#endif
}
