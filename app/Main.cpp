// The program entry of unpack.exe: the application with its title, the main window, the
// message loop. The program takes no arguments and ends with exit code 0.

#include <windows.h>

#include "app/Application.h"
#include "app/CallbackBoundary.h"
#include "app/MainForm.h"
#include "app/Texts.h"

namespace {

void RunProgram(HINSTANCE instance)
{
    TApplication application(instance);
    application.SetTitle(Texts::ApplicationTitle);
    TfrmMain frmMain(application);
    application.Run(frmMain);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    try {
        RunProgram(instance);
        return 0;
    } catch (...) {
        // Only a failure to start gets here; the handlers show their own errors.
        ShowEscapedError(std::current_exception());
        return 1;
    }
}
