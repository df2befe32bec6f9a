// The window at a system resolution other than 96 dpi (run in a 144-dpi Wine prefix): the
// client area and every control grow by one factor, the font's new text height over 13.

#include <gtest/gtest.h>

#include "Texts.h"
#include "UiDriver.h"

using namespace ui;

namespace {

TEST(HighDpi, WindowAndControlsScaleByOneFactor)
{
    const UINT dpi = GetDpiForSystem();
    if (dpi == 96) GTEST_SKIP() << "runs in a prefix with another resolution";
    ProgramRun run;

    const SIZE client = ClientSize(run.Main());
    const double factor = client.cx / 395.0;
    // The font grows with the resolution, and its text height with it (within a pixel of rounding).
    const double resolution = dpi / 96.0;
    EXPECT_NEAR(factor, resolution, 0.2) << "client width " << client.cx;
    EXPECT_NEAR(client.cy, 117 * factor, 2.0);

    const struct {
        int id;
        RECT design;  // left, top, width, height; width 0 for the self-sizing labels
    } cases[] = {
        {ControlIds::Label1, {16, 20, 0, 13}},
        {ControlIds::eRootfs, {76, 16, 301, 21}},
        {ControlIds::bbClear, {116, 52, 85, 25}},
        {ControlIds::Button1, {208, 52, 85, 25}},
        {ControlIds::Label2, {72, 88, 0, 13}},
    };
    for (const auto& control : cases) {
        SCOPED_TRACE(control.id);
        const RECT rect = RectIn(run.Control(control.id), run.Main());
        EXPECT_NEAR(rect.left, control.design.left * factor, 2.0);
        EXPECT_NEAR(rect.top, control.design.top * factor, 2.0);
        if (control.design.right) {
            EXPECT_NEAR(rect.right - rect.left, control.design.right * factor, 2.0);
        }
        EXPECT_NEAR(rect.bottom - rect.top, control.design.bottom * factor, 2.0);
    }
    // The texts are those of the design, and still fit.
    EXPECT_EQ(TextOf(run.Control(ControlIds::bbClear)), Wide(Texts::UnpackCaption));
    EXPECT_LE(RectIn(run.Control(ControlIds::Label1), run.Main()).right,
              RectIn(run.Control(ControlIds::eRootfs), run.Main()).left);
    EXPECT_LE(RectIn(run.Control(ControlIds::Label2), run.Main()).right, client.cx);
}

}  // namespace
