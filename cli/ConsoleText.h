#pragma once
// Writes UTF-8 text to standard output or standard error so that it reads right: on a
// Windows console as Unicode characters, into a pipe or a file as UTF-8 bytes.

#include <string_view>

enum class StandardStream { Output, Error };

void WriteStandardText(StandardStream stream, std::string_view text);
