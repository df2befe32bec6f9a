#pragma once
// How the main window and its controls are identified: the window classes and the control
// identifiers (GetDlgItem on the main window). The UI tests find the controls by these.

namespace ControlIds {

// The hidden application window that carries the task-bar button and the application title.
inline constexpr wchar_t ApplicationWindowClass[] = L"TApplication";
// The main window frmMain.
inline constexpr wchar_t MainWindowClass[] = L"TfrmMain";

inline constexpr int Label1 = 1001;   // static text "root.gz文件"
inline constexpr int eRootfs = 1002;  // the path edit: a standard "Edit" control
inline constexpr int bbClear = 1003;  // the Unpack button: a standard "Button"
inline constexpr int Button1 = 1004;  // the Pack button, always disabled
inline constexpr int Label2 = 1005;   // static text, the credit line
// The progress bar ("msctls_progress32") that takes the credit line's place while an unpack runs,
// and its name: a static text, never shown, just before it in z-order.
inline constexpr int ProgressBar = 1006;
inline constexpr int ProgressBarLabel = 1007;

// The ellipsis button embedded in eRootfs: a child window of the edit with this identifier
// and window class (a standard push button, drawn by the edit).
inline constexpr int eRootfsButton = 1;
inline constexpr wchar_t EmbeddedButtonClass[] = L"Button";

}  // namespace ControlIds
