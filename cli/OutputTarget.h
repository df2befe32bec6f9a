#pragma once
// Where the image goes, worked out from OUTPUT before anything is decoded.

#include <filesystem>
#include <string>

struct TOutputTarget {
    enum class Kind {
        StandardOutput,  // "-": streamed to standard output
        InPlace,         // an existing FIFO or device: written into, never replaced
        Replaced,        // a file, replaced in one step when the image is complete
    };
    Kind kind;
    std::filesystem::path path;  // empty for standard output
};

// "-" is standard output. An existing folder, or a name that ends in a separator, means
// root.img inside that folder (as cp does). A symbolic link stands for the file it points to:
// that file is replaced and the link stays. An existing FIFO or device is written in place.
TOutputTarget ResolveOutput(const std::string& output);
