/* A program that Windows XP would refuse three times over, and that could run a DLL planted
   beside it: its subsystem version is Vista's (set where it is linked), it imports
   GetTickCount64, which XP lacks and the build's headers hide (so it is declared here), Beep,
   which the import check's table does not know, and IsThemeActive from uxtheme, which is no
   known DLL. */
#include <windows.h>

#include <uxtheme.h>

__declspec(dllimport) ULONGLONG WINAPI GetTickCount64(void);

int main(void)
{
    return GetTickCount64() == 0 && Beep(440, 1) && IsThemeActive();
}
