#pragma once
// The text of --help: every option, the rules that protect the user's files, the exit codes.

#ifdef _WIN32
#define KESTRIX_DESCRIPTOR_OUTPUT ""
#define KESTRIX_KEPT_MODE "  A new OUTPUT takes the permissions its folder gives new files.\n"
#define KESTRIX_LINK_TO_NOTHING "                       (a loop of links, or a link to nothing, is refused)\n"
#define KESTRIX_DEVICE_EXAMPLE "NUL"
#define KESTRIX_INTERRUPTIONS "Ctrl+C, Ctrl+Break or closing the console window"
#define KESTRIX_INTERRUPTED_STATUS \
    "  130  interrupted by Ctrl+C or Ctrl+Break\n" \
    "  129  interrupted by closing the console window\n"
#else
#define KESTRIX_DESCRIPTOR_OUTPUT \
    "                       /dev/stdout, /dev/fd/N, /proc/self/fd/N: written through that open\n" \
    "                       descriptor, as -, never replaced\n"
#define KESTRIX_KEPT_MODE \
    "  The new OUTPUT keeps the old one's permission bits (and owner, where allowed); while it is\n" \
    "  written, it is readable by its owner alone.\n"
#define KESTRIX_LINK_TO_NOTHING \
    "                       (a link to nothing: the file it names is created; a loop of links\n" \
    "                       is refused)\n"
#define KESTRIX_DEVICE_EXAMPLE "/dev/null"
#define KESTRIX_INTERRUPTIONS "SIGINT (Ctrl+C), SIGTERM or SIGHUP"
#define KESTRIX_INTERRUPTED_STATUS \
    "  130, 143, 129  ended by SIGINT, SIGTERM or SIGHUP (the signal itself, after the cleanup)\n"
#endif

namespace HelpText {

constexpr char usage[] =
    "usage: kestrix-unpack [-q] [-o OUTPUT] ARCHIVE\n"
    "       kestrix-unpack -t [-q] ARCHIVE\n"
    "       kestrix-unpack --help | --version\n";

constexpr char body[] =
    "\n"
    "Unpacks a Kestrix root archive (root.gz: the signature \"jhls\", a 512-byte header and a\n"
    "gzip or raw payload) into its disk image.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT  where the image goes; default: root.img in the current folder\n"
    "                       -: standard output, streamed, nothing else written\n"
    "                       a folder, or a name ending in a separator: root.img inside it\n"
    "                       a FIFO or a device (" KESTRIX_DEVICE_EXAMPLE "): written in place, not replaced\n"
    "                       a symbolic link: the file it points to is replaced, the link stays\n"
    KESTRIX_LINK_TO_NOTHING
    KESTRIX_DESCRIPTOR_OUTPUT
    "  -t, --test           check the whole archive (signature, every byte of the payload\n"
    "                       decoded and verified) and write nothing\n"
    "  -q, --quiet          no progress line\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "Short options may be joined (-tq); -- ends the options.\n"
    "\n"
    "Rules:\n"
    "  The archive is never written over: an OUTPUT that is the archive itself (however it is\n"
    "  spelled: \"..\", a link, a hard link, another case on Windows) is refused, and so is\n"
    "  -o - when standard output is appended onto the archive.\n"
    "  Everything about OUTPUT that can be known is checked before anything is decoded: its\n"
    "  folder exists and takes a new file, it is not read-only, and no other unpack is writing\n"
    "  it (a second unpack into the same OUTPUT fails at once and leaves the first alone).\n"
    "  OUTPUT is replaced in one step once the whole image is written and stored on the disk\n"
    "  (flushed): until then it stays as it was, and after a crash or a power cut it is either\n"
    "  the old image or the whole new one.\n" KESTRIX_KEPT_MODE
    "  The image grows in a temporary file in OUTPUT's folder (on Linux one without a name,\n"
    "  where the file system offers it); a failure or " KESTRIX_INTERRUPTIONS "\n"
    "  removes it, unless it comes once OUTPUT has been replaced: the unpack has succeeded then.\n"
    "  Each run's temporary file is its own (.kxu-XXXXXXXX-XXXXXXXX.tmp). A run that is killed\n"
    "  outright leaves at most one, which the next run into that folder removes; one that\n"
    "  cannot be removed, or on a file system without locks (NFS without its lock service),\n"
    "  where it cannot be told from another machine's live one, is left and named.\n"
    "  A failed write names OUTPUT and the system's reason (a full disk, a file too large).\n"
    "  Only the payload's first gzip member is the image: when more than zeros follow it (more\n"
    "  members, other bytes), a note says what and how many bytes; the status stays 0.\n"
    "  When standard error is a terminal, a progress line shows after a second (unless -q).\n"
    "  Nothing is printed on success but such notes; messages begin with \"kestrix-unpack: \".\n"
    "\n"
    "Exit status:\n"
    "  0  done (with -t: the archive would unpack)\n"
    "  1  failure; the message is on standard error\n"
    "  2  usage error\n" KESTRIX_INTERRUPTED_STATUS;

}  // namespace HelpText
