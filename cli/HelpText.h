#pragma once
// The text of --help, on one screen (at most 80 columns and 22 lines, so that a 24-line screen
// shows it whole with the command above it and the prompt below): the usage, the options, two
// examples, the exit statuses and where the rest is written (the manual page, the user's guide).

#ifdef _WIN32
#define KESTRIX_HELP_EXAMPLES \
    "Examples:  kestrix-unpack -o D:\\Images\\ root.gz\n" \
    "           kestrix-unpack -t root.gz\n"
#define KESTRIX_INTERRUPTED_STATUS \
    "       130, 129  interrupted: Ctrl+C or Ctrl+Break (130), console closed (129)\n"
#define KESTRIX_HELP_MORE "More on OUTPUT, temporary files and locks: README.html, the user's guide\n"
#else
#define KESTRIX_HELP_EXAMPLES \
    "Examples:  kestrix-unpack -o /srv/images/ root.gz\n" \
    "           kestrix-unpack -o - root.gz | sha256sum\n"
#define KESTRIX_INTERRUPTED_STATUS \
    "  130, 143, 129  ended by SIGINT, SIGTERM or SIGHUP, after the cleanup\n"
#define KESTRIX_HELP_MORE "More on OUTPUT, temporary files, locks and signals: man kestrix-unpack\n"
#endif

namespace HelpText {

constexpr char usage[] =
    "usage: kestrix-unpack [-q] [-o OUTPUT] ARCHIVE\n"
    "       kestrix-unpack -t [-q] ARCHIVE\n"
    "       kestrix-unpack --help | --version\n";

constexpr char body[] =
    "Unpacks a Kestrix root archive (root.gz) into its disk image. An existing\n"
    "image is replaced only once the new one is complete and stored on the disk.\n"
    "\n"
    "  -o, --output OUTPUT  where the image goes (default: root.img in the current\n"
    "                       folder); a folder: root.img inside it; -: standard\n"
    "                       output, into a pipe or a file (never onto a terminal)\n"
    "  -t, --test           check the whole archive and write nothing\n"
    "  -q, --quiet          no progress line\n"
    "  -h, --help           show this text\n"
    "      --version        show the version, the license and the libraries\n"
    "\n" KESTRIX_HELP_EXAMPLES
    "\n"
    "Exit status:  0  done (with -t: the archive would unpack)\n"
    "              1  failure; the message is on standard error\n"
    "              2  usage error\n" KESTRIX_INTERRUPTED_STATUS KESTRIX_HELP_MORE;

}  // namespace HelpText
