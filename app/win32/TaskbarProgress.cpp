#include "TaskbarProgress.h"

TTaskbarProgress::TTaskbarProgress(HWND buttonWindow) noexcept : window_(buttonWindow)
{
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))))
        return;
    taskbar_.reset(taskbar);
    if (FAILED(taskbar_->HrInit())) {
        taskbar_.reset();
        return;
    }
    taskbar_->SetProgressState(window_, TBPF_NORMAL);
}

TTaskbarProgress::~TTaskbarProgress()
{
    if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
}

void TTaskbarProgress::Show(std::int64_t done, std::int64_t total) noexcept
{
    if (taskbar_ && total > 0)
        taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(done), static_cast<ULONGLONG>(total));
}
