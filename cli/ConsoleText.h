#pragma once
// The process's standard streams: UTF-8 text written so that it reads right (on a Windows
// console as Unicode characters, into a pipe or a file as UTF-8 bytes), whether one is a
// terminal, and standard output as a stream of bytes for the image.

#include <memory>
#include <string_view>

#include "streams/Stream.h"

enum class StandardStream { Output, Error };

void WriteStandardText(StandardStream stream, std::string_view text);

// Whether the stream goes to a terminal (a console window on Windows).
bool IsTerminal(StandardStream stream);

// Standard output for raw bytes (binary on Windows: no translation of line ends).
// Raises the file-create error when there is no standard output.
std::unique_ptr<TStream> OpenStandardOutput();
