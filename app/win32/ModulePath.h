#pragma once
// The full path of the running executable, of any length.

#include <string>

std::wstring RunningProgramPath();
