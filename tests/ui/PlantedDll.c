/* A DLL planted beside unpack.exe under the name of a system DLL, as one left in Downloads
   would be: when it is loaded it leaves a mark beside itself (its own path with ".ran"), and
   it exports the theme calls that the program once imported from uxtheme, so that a program
   that still imported them would start and show that it ran. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcatW(path, L".ran");
    const HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    return TRUE;
}

__declspec(dllexport) HANDLE WINAPI OpenThemeData(HWND window, LPCWSTR classes)
{
    (void)window;
    (void)classes;
    return NULL;
}

__declspec(dllexport) HRESULT WINAPI CloseThemeData(HANDLE theme)
{
    (void)theme;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DrawThemeBackground(HANDLE theme, HDC dc, int part, int state, const RECT* bounds,
                                                         const RECT* clip)
{
    (void)theme;
    (void)dc;
    (void)part;
    (void)state;
    (void)bounds;
    (void)clip;
    return E_FAIL;
}

__declspec(dllexport) BOOL WINAPI IsAppThemed(void) { return FALSE; }

__declspec(dllexport) BOOL WINAPI IsThemeActive(void) { return FALSE; }
