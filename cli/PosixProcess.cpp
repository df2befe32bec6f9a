#include "PosixProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

bool startedWithout[3] = {};

}  // namespace

void SetUpPosixProcess()
{
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        startedWithout[descriptor] = true;
        // open() takes the lowest free number: this one, the lower ones being open by now.
        (void)::open("/dev/null", O_RDWR);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StartedWithout(int descriptor) { return descriptor >= 0 && descriptor < 3 && startedWithout[descriptor]; }
