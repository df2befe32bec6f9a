#pragma once
// What the command line sets up in its process on POSIX, before it opens any file:
// - Each of the standard descriptors 0, 1 and 2 that the process was started without is opened
//   on /dev/null. Otherwise the first files the program opens (the archive, the claim, the
//   image) would take their numbers, and a note meant for standard error would go into the
//   image.
// - A write past the file size limit (ulimit -f) fails with "File too large" instead of killing
//   the process (SIGXFSZ is ignored): the unpack cleans up and says why.

// Sets the process up as above.
void SetUpPosixProcess();

// Whether the process was started without the standard descriptor (0, 1 or 2).
bool StartedWithout(int descriptor);
