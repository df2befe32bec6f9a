#pragma once
// Turns a root archive's payload into the root image: inflated when it carries the gzip
// marker, copied unchanged otherwise.

#include <cstdint>
#include <filesystem>

#include "PayloadRest.h"
#include "UnpackMonitor.h"
#include "streams/Stream.h"

// The window-bits value for the payload: a 32 KiB window, gzip or zlib framing detected.
constexpr int PayloadWindowBits = 15 + 32;

// Decodes the payload in source (any position) into target from target's position 0:
// inflated when the payload's bytes 1 and 2 are 8B 08 (byte 0 is not examined), otherwise
// copied byte for byte.
void DecodePayload(TStream& source, TStream& target);

// Writes the decoded payload of the archive, everything after its header, to imagePath, as
// the form below does with the offset RootArchiveHeaderSize and the count the archive's size
// less the header (an archive shorter than its header is the read error).
void ExtractRootImage(const std::filesystem::path& archivePath, const std::filesystem::path& imagePath,
                      TUnpackMonitor* monitor = nullptr);

// Decodes the payload of an open archive, everything after its header, into image from its
// position 0; the caller owns the image and what becomes of it. Returns what follows the image
// in the payload (see PayloadRest.h).
TPayloadRest DecodeRootImage(TStream& archive, TStream& image, TUnpackMonitor* monitor = nullptr);

// Writes the decoded payload of the archive, the count bytes from offset on, to imagePath.
// count < 0, or more than the archive holds from offset on: the read error, before anything
// is written. count = 0: the payload is empty, so the image is empty.
// The archive is streamed, never loaded whole; the image is written into a temporary file
// beside imagePath, which replaces imagePath in one step only when everything succeeded.
// On every failure an existing image stays exactly as it was and no temporary file remains.
// Raises the file-open error (archive), the read error, EZDecompressionError, the write
// error, or the file-create error naming imagePath (which comes only after the payload
// has been decoded, so a damaged archive is reported as damaged first; but a busy image, which
// another unpack writes or another program holds, at once).
// A monitor, when given, hears the progress and may stop the extraction (EUnpackCancelled)
// until the moment the image replaces imagePath: once it has, the extraction has succeeded.
// Raises EImageIsArchive, before anything is read, when imagePath names the archive itself.
void ExtractRootImage(const std::filesystem::path& archivePath, std::int64_t offset, std::int64_t count,
                      const std::filesystem::path& imagePath, TUnpackMonitor* monitor = nullptr);

// The same for an archive that is open already, read from the stream's bytes.
void ExtractRootImage(TStream& archive, std::int64_t offset, std::int64_t count, const std::filesystem::path& imagePath,
                      TUnpackMonitor* monitor = nullptr);

// Decodes the payload of an open archive, the count bytes from offset on, into image from its
// position 0, as ExtractRootImage does, and returns what follows the image in the payload.
TPayloadRest DecodeRootImage(TStream& archive, std::int64_t offset, std::int64_t count, TStream& image,
                     TUnpackMonitor* monitor = nullptr);
