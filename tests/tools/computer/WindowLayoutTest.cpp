// The window layouts as rectangle arithmetic: the layout table, the display chosen for a window
// and the move to the next display.
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/computer/WindowLayout.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

namespace {

TEST(WindowLayout, Table) {
    // A 1440 × 900 display with a 25-point bar on top: visible (0, 25, 1440, 875) bottom-up.
    const LayoutRect visible{0, 0, 1440, 875};
    // Centring a 400 × 300 window spans 312.5 to 612.5, made integral: 312 and 301.
    // Centring a 400 × 300 window spans 312.5 to 612.5, made integral: 312 and 301.
    const LayoutRect window{100, 100, 400, 300};
    struct Case {
        const char* mode;
        LayoutRect expected;
    };
    const Case cases[] = {
        {"left", {0, 25, 720, 875}},      {"right", {720, 25, 720, 875}},
        {"top", {0, 25, 1440, 438}},      {"bottom", {0, 462, 1440, 438}},
        {"tl", {0, 25, 720, 438}},        {"tr", {720, 25, 720, 438}},
        {"bl", {0, 462, 720, 438}},       {"br", {720, 462, 720, 438}},
        {"third1", {0, 25, 480, 875}},    {"third2", {480, 25, 480, 875}},
        {"third3", {960, 25, 480, 875}},  {"twothirds", {0, 25, 960, 875}},
        {"max", {0, 25, 1440, 875}},      {"almost", {72, 68, 1296, 789}},
        {"center", {520, 312, 400, 301}}, {"middle", {520, 312, 400, 301}},
    };
    forEachCase(cases, &Case::mode, [&](const Case& c) {
        EXPECT_EQ(WindowLayout::rect(c.mode, visible, 900, window), c.expected);
    });
}

TEST(WindowLayout, EdgeCases) {
    // The Part's example: (0, 25, 1440, 875) with a primary height of 900 gives (0, 0, 720, 875).
    EXPECT_EQ(WindowLayout::rect("left", {0, 25, 1440, 875}, 900, {}),
              (LayoutRect{0, 0, 720, 875}));
    // The exact span 333.33… to 666.66… made integral.
    EXPECT_EQ(WindowLayout::rect("third2", {0, 0, 1000, 500}, 500, {}),
              (LayoutRect{333, 0, 334, 500}));
    // A window larger than the display shrinks to it, centred.
    EXPECT_EQ(WindowLayout::rect("center", {0, 0, 1000, 500}, 500, {0, 0, 3000, 3000}),
              (LayoutRect{0, 0, 1000, 500}));
}

TEST(WindowLayout, Placement) {
    // Three displays in a row, the primary first, each 1000 × 500.
    std::vector<LayoutScreen> three;
    for (double x : {0.0, 1000.0, 2000.0}) three.push_back({{x, 0, 1000, 500}, {x, 0, 1000, 500}});
    // On the third display, "next" wraps to the first, keeping the relative place.
    EXPECT_EQ(WindowLayout::place("next", three, {2100, 50, 300, 200}),
              (LayoutRect{100, 50, 300, 200}));
    EXPECT_EQ(WindowLayout::place("next", three, {100, 50, 300, 200}),
              (LayoutRect{1100, 50, 300, 200}));
    // The layout follows the display holding the window's centre.
    EXPECT_EQ(WindowLayout::place("left", three, {1100, 50, 300, 200}),
              (LayoutRect{1000, 0, 500, 500}));
    // A window whose centre is on no display is laid out on the main one.
    EXPECT_EQ(WindowLayout::place("left", three, {5000, 50, 300, 200}),
              (LayoutRect{0, 0, 500, 500}));
    // One display: "next" keeps the window where it is, capped to the visible size.
    std::vector<LayoutScreen> one{{{0, 0, 1000, 500}, {0, 0, 1000, 500}}};
    EXPECT_EQ(WindowLayout::place("next", one, {10, 20, 2000, 300}),
              (LayoutRect{10, 20, 1000, 300}));
    EXPECT_EQ(WindowLayout::place("left", {}, {0, 0, 10, 10}), std::nullopt);
}

}  // namespace
