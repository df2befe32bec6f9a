/* A program that Windows XP would refuse three times over: its subsystem version is Vista's
   (set where it is linked), it imports GetTickCount64, which XP lacks and the build's headers
   hide (so it is declared here), and Beep, which the import check's table does not know. */
#include <windows.h>

__declspec(dllimport) ULONGLONG WINAPI GetTickCount64(void);

int main(void)
{
    return GetTickCount64() == 0 && Beep(440, 1);
}
