#pragma once
// How a run looks at the other temporary files in its target's folder before it makes its own
// (the rules are TTemporaryFile's). The walk over the folder is shared; each system tests one
// file its own way (a lock on POSIX, an open that shares nothing on Windows).

#include <filesystem>
#include <string>
#include <vector>

#include "TemporaryFile.h"

// What became of another run's temporary file.
enum class Found {
    Removed,    // a leftover of a run that was killed: removed
    Gone,       // no longer there
    Live,       // held by a running unpack
    LeftAlone,  // neither removed nor known to be live: the reason says why
};

struct TExamined {
    Found found;
    std::string reason;
};

// Examines every other temporary file in the folder. Raises the busy error when a live one is
// the target's; adds those left alone, with their reasons, to leftAlone.
void ExamineOthers(const std::filesystem::path& folder, const std::filesystem::path& target,
                   std::vector<TLeftAlone>& leftAlone, TExamined (*examine)(const std::filesystem::path&));
