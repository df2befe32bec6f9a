#pragma once
// Conversion between the program's UTF-8 texts and the UTF-16 that Windows shows and takes.

#include <string>
#include <string_view>

std::wstring Utf8ToUtf16(std::string_view text);
// A surrogate without its pair becomes U+FFFD.
std::string Utf16ToUtf8(std::wstring_view text);
