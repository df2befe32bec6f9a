#include "NewerWindowsCalls.h"

#include <atomic>

namespace NewerWindowsCalls {
namespace {

std::atomic<bool> hiddenForTesting {false};

// kernel32 is loaded in every process, so its handle is never let go of.
FARPROC KernelCall(const char* name)
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : nullptr;
}

template <class Call>
Call Lookup(const char* name)
{
    // GetProcAddress gives every function as the same generic pointer type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
    return reinterpret_cast<Call>(KernelCall(name));
#pragma GCC diagnostic pop
}

template <class Call>
Call Visible(Call call)
{
    return hiddenForTesting ? nullptr : call;
}

}  // namespace

SetFileInformationByHandleCall SetFileInformationByHandle()
{
    static const auto call = Lookup<SetFileInformationByHandleCall>("SetFileInformationByHandle");
    return Visible(call);
}

CancelSynchronousIoCall CancelSynchronousIo()
{
    static const auto call = Lookup<CancelSynchronousIoCall>("CancelSynchronousIo");
    return Visible(call);
}

GetFinalPathNameByHandleCall GetFinalPathNameByHandle()
{
    static const auto call = Lookup<GetFinalPathNameByHandleCall>("GetFinalPathNameByHandleW");
    return Visible(call);
}

void HideForTesting(bool hidden) { hiddenForTesting = hidden; }

}  // namespace NewerWindowsCalls
