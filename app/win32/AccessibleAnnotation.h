#pragma once
// What a screen reader is told about a standard control beyond what the system's own
// accessibility proxy for it says: the proxy answers from the control (its class, text, style
// and state), and these notes add an answer it cannot know. They go through the accessibility
// property services (oleacc, Windows XP and later), created at run time: where the system has
// none, or they refuse (Wine), the control simply goes without.

#include <windows.h>

#include <string>

// The key that works the control, as a screen reader reads it out with the control.
void AnnotateKeyboardShortcut(HWND control, const std::wstring& shortcut) noexcept;

// Takes the notes off again; to be called before the control's window goes.
void ClearAnnotations(HWND control) noexcept;
