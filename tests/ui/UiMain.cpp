// The UI tests' entry: the driver sees every window in physical pixels, whatever the system
// resolution, so geometry read from the program is what the screen shows.
#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
