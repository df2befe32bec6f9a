#include <windows.h>

#include <atomic>

#include "TickCountExtension.h"

// GetTickCount64 for the libraries we link but do not build, which import it from kernel32:
// winpthreads times its waits with it. Windows XP's kernel32 has no GetTickCount64, and a
// program importing a function its system lacks is refused at start-up. The libraries call it
// through its import pointer (__imp_GetTickCount64); this file defines that pointer itself.
// The linker meets this object before it searches kernel32's import library, takes our
// definition, and the program imports no GetTickCount64 at all. Where the system has the
// function it is used; elsewhere the 32-bit GetTickCount is extended to 64 bits.

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// No lock: a lock would be winpthreads' own, whose waits call this.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
constinit TTickCountExtension extendedTickCount;

ULONGLONG WINAPI ExtendedTickCount() noexcept
{
    return extendedTickCount.Extend([] { return static_cast<std::uint32_t>(GetTickCount()); });
}

TickCount64Function SystemTickCount64() noexcept
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
    // Through the generic function type, which converts to any other without a warning.
    return address ? reinterpret_cast<TickCount64Function>(reinterpret_cast<void (*)()>(address)) : &ExtendedTickCount;
}

// Looked up at the first call, not at start-up: winpthreads may wait before our static
// initialisers have run. Two threads that both look it up store the same function.
constinit std::atomic<TickCount64Function> tickCount64{nullptr};

ULONGLONG WINAPI TickCount64() noexcept
{
    TickCount64Function function = tickCount64.load(std::memory_order_acquire);
    if (!function) {
        function = SystemTickCount64();
        tickCount64.store(function, std::memory_order_release);
    }
    return function();
}

}  // namespace

// The import pointer under the name the import library would give it (32-bit names carry the
// stdcall decoration).
#if defined(__i386__)
extern "C" const TickCount64Function getTickCount64Import __asm__("__imp__GetTickCount64@0");
#else
extern "C" const TickCount64Function getTickCount64Import __asm__("__imp_GetTickCount64");
#endif
extern "C" const TickCount64Function getTickCount64Import = &TickCount64;
