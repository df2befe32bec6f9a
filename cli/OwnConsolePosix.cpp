#include "OwnConsole.h"

namespace {

// A terminal outlives the programs run in it: the program never has one of its own to close.
class TNoOwnConsole : public TConsoleWindow {
public:
    unsigned ProcessCount() override { return 0; }
    bool Shown() override { return false; }
    void Write(std::string_view) override {}
    void WaitForKey() override {}
};

}  // namespace

std::unique_ptr<TConsoleWindow> ProcessConsoleWindow() { return std::make_unique<TNoOwnConsole>(); }
