#pragma once
// Where the image goes, worked out from OUTPUT before anything is decoded.

#include <filesystem>
#include <string>

struct TOutputTarget {
    enum class Kind {
        StandardOutput,  // "-": streamed to standard output
        Descriptor,      // a name of an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
                         // streamed through it, as "-" is through standard output
        InPlace,         // an existing FIFO or device: written into, never replaced
        Replaced,        // a file, replaced in one step when the image is complete
    };
    Kind kind;
    std::filesystem::path path;  // empty for standard output
    int descriptor = -1;         // for Kind::Descriptor
};

// "-" is standard output. An existing folder, or a name that ends in a separator, means
// root.img inside that folder (as cp does). A symbolic link is followed as the system follows
// it for this process: the file it leads to is replaced and the link stays. A name of one of
// the process's open descriptors (also through links) is written through that descriptor,
// never replaced by another file. An existing FIFO or device is written in place. Raises the
// file-create error naming OUTPUT, with the reason, for a chain of links that the system does
// not follow (a loop; another user's link in a shared folder), and for a FIFO that a shell's
// ">" may not write into (PosixSharedFolder.h).
TOutputTarget ResolveOutput(const std::filesystem::path& output);
