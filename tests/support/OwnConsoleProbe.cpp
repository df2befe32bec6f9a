// Starts a program in a console of its own, as Explorer does (Windows only, for the tests), and
// tells what it showed there and how it ended:
//   own_console_probe [--hidden] PROGRAM [ARGUMENT...]
// --hidden starts the console's window hidden. The probe joins the program's console only once
// the program has gone quiet: the program counts its console's processes as it starts, and the
// probe must not be counted. Then it reads the screen and, once the screen asks for a key,
// presses keys until the program ends (a key pressed before the program waits is thrown away).
// Then it writes the last screen it read, "pressed a key" if it did, and "exit N" to standard
// output. Exits 1 when the program cannot be started or has not ended after a minute.

#include <windows.h>

#include <string>

namespace {

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// The console's screen, row by row, without the blanks at the ends of rows.
std::string ScreenText()
{
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return "";
    std::string text;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info)) {
        std::wstring row(info.dwSize.X, L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD {0, y}, &read);
            const std::wstring shown = row.substr(0, row.find_last_not_of(L' ') + 1);
            const int size = WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), nullptr, 0,
                                                 nullptr, nullptr);
            std::string line(size, '\0');
            WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), line.data(), size, nullptr,
                                nullptr);
            text += line + "\n";
        }
    }
    CloseHandle(screen);
    return text;
}

void PressKey()
{
    const HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (keys == INVALID_HANDLE_VALUE) return;
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        records[i].Event.KeyEvent.bKeyDown = i == 0;
        records[i].Event.KeyEvent.wRepeatCount = 1;
        records[i].Event.KeyEvent.wVirtualKeyCode = 'X';
        records[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
    }
    DWORD written = 0;
    WriteConsoleInputW(keys, records, 2, &written);
    CloseHandle(keys);
}

// The processor time the process has used so far, in 100-nanosecond units.
unsigned long long UsedTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);
}

// Waits until the process has ended or has used no processor time for half a second, after at
// least a second: it then waits for a key (or for nothing), its start long behind it.
void WaitUntilQuiet(HANDLE process)
{
    unsigned long long last = UsedTime(process);
    int quietTenths = 0;
    for (int tenth = 0; tenth < 300 && WaitForSingleObject(process, 100) == WAIT_TIMEOUT; ++tenth) {
        const unsigned long long now = UsedTime(process);
        quietTenths = now == last ? quietTenths + 1 : 0;
        last = now;
        if (tenth >= 10 && quietTenths >= 5) return;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    int first = 1;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (argc > 1 && std::wstring(argv[1]) == L"--hidden") {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        ++first;
    }
    if (first >= argc) return 1;
    std::wstring commandLine = Quoted(argv[first]);
    for (int i = first + 1; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &process))
        return 1;
    FreeConsole();
    WaitUntilQuiet(process.hProcess);
    // Attached, the probe keeps the console, and its last screen, after the program has ended.
    const bool attached = AttachConsole(process.dwProcessId) != 0;
    std::string screen;
    bool pressed = false;
    for (int tenth = 0; tenth < 600; ++tenth) {
        const bool ended = WaitForSingleObject(process.hProcess, tenth == 0 ? 0 : 100) != WAIT_TIMEOUT;
        if (attached) screen = ScreenText();
        if (ended) break;
        if (screen.find("Press any key") != std::string::npos) {
            PressKey();
            pressed = true;
        }
    }
    if (attached) FreeConsole();
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &status);
    if (status == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
    std::string report = screen + (pressed ? "pressed a key\n" : "") + "exit " + std::to_string(status) + "\n";
    DWORD written = 0;
    WriteFile(output, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == STILL_ACTIVE ? 1 : 0;
}
