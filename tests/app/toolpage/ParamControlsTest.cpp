// The settings controls and page building blocks through their real widgets: canonical numbers,
// steps and keys of the number field, slider snapping, toggles, colours, the flow layout, the
// checkerboard, the working bar and the page margins.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "AppTestSupport.hpp"
#include "app/design/Controls.hpp"
#include "app/results/ResultKit.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Stands in for the stored setting a control edits. The binding's two functions capture this
// object's address, so a Bound must outlive its control and stay where it is; the tests declare it
// first, so the control is destroyed before it.
struct Bound {
    std::string value;
    ValueBinding binding() {
        return {[this] { return value; }, [this](const std::string& v) { value = v; }};
    }
};

// The expected texts fit rounding to four decimals, then to six significant digits: 0.123456 gives
// "0.1235", while 1234.5678 keeps its four decimals and is cut to "1234.57". Whole numbers are
// written in full up to 999999999999999, and 1e15 takes an exponent. Negative zero loses its sign,
// so equal values never store as different texts.
TEST(NumberControl, FormatsCanonically) {
    struct Case {
        double v;
        const char* text;
    };
    const std::vector<Case> cases = {
        {2.5, "2.5"},         {0.30000000000000004, "0.3"},
        {0.123456, "0.1235"}, {1234.5678, "1234.57"},
        {123456.7, "123457"}, {1234567.5, "1.23457e+06"},
        {1e15, "1e+15"},      {999999999999999, "999999999999999"},
        {-0.0, "0"},          {-42, "-42"},
    };
    for (const auto& t : cases) EXPECT_EQ(NumberControl::format(t.v), t.text) << t.v;
}

// Each case starts a new control at `start`, acts on it as a user would, and compares the text
// written through the binding, not the text in the field.
TEST(NumberControl, KeysButtonsAndTypingKeepTheValueInRange) {
    ensureApp();
    const auto param = ToolParameter::number("n", "N", 50, 0, 1000, 1);
    struct Case {
        const char* name;
        std::string start;
        // Left empty, the control has no slider, which also changes how far a step goes for large
        // values.
        std::optional<ParamInfo::Range> slider;
        std::function<void(NumberControl&)> act;
        std::string value;
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](NumberControl& c) { QTest::keyClick(c.field(), k, m); };
    };
    // Found by its object name, so the control must keep calling this button "plus".
    auto plus = [](NumberControl& c) {
        QTest::mouseClick(c.findChild<QAbstractButton*>(QStringLiteral("plus")), Qt::LeftButton);
    };
    // Without a slider the step grows with the value: 250 is in the hundreds, so it moves by 10 to
    // 260, while 99 is still in the tens and moves by 1. Crossing to 100 changes the next step to
    // 10, giving 110. Shift makes a plain step ten times larger, 50 to 60. With a slider, 250
    // moves by 1 only.
    const std::vector<Case> cases = {
        {"up", "50", {}, key(Qt::Key_Up), "51"},
        {"shift up", "50", {}, key(Qt::Key_Up, Qt::ShiftModifier), "60"},
        {"down at the minimum", "0", {}, key(Qt::Key_Down), "0"},
        {"plus moves large values by a tenth of their order", "250", {}, plus, "260"},
        {"plus from 99", "99", {}, plus, "100"},
        {"plus from 100", "100", {}, plus, "110"},
        {"a slider keeps the plain step", "250", ParamInfo::Range{0, 500}, key(Qt::Key_Up), "251"},
        {"typing beyond the range waits for Return",
         "50",
         {},
         [](NumberControl& c) {
             // Selecting first makes the first key replace the old text. The keys arrive one at a
             // time, so the field passes through "1", "15" and "150"; correcting the text while
             // typing would disturb the entry, so 1500 becomes the maximum of 1000 only on Return.
             c.field()->selectAll();
             QTest::keyClicks(c.field(), "1500");
             EXPECT_EQ(c.field()->text(), "1500");
             QTest::keyClick(c.field(), Qt::Key_Return);
         },
         "1000"},
        {"unreadable text falls back on Return",
         "70",
         {},
         [](NumberControl& c) {
             c.field()->selectAll();
             QTest::keyClicks(c.field(), "abc");
             QTest::keyClick(c.field(), Qt::Key_Return);
         },
         "70"},
        {"thousands separators",
         "50",
         {},
         [](NumberControl& c) {
             // No Return here: the value is stored while typing, without the comma, and the field
             // keeps the text as typed.
             c.field()->selectAll();
             QTest::keyClicks(c.field(), "1,000");
             EXPECT_EQ(c.field()->text(), "1,000");
         },
         "1000"},
    };
    for (const auto& t : cases) {
        Bound v{t.start};
        ParamInfo info;
        info.label = "N";
        info.slider = t.slider;
        NumberControl control(param, info, v.binding());
        control.show();
        t.act(control);
        EXPECT_EQ(v.value, t.value) << t.name;
    }
}

TEST(NumberControl, PresetsCaptionAndSlider) {
    ensureApp();
    const auto param = ToolParameter::number("length", "Length", 20, 4, 256, 1);
    // Not exactly a preset, yet near enough to 10 for its chip to be selected; 10.5, half a unit
    // away, no longer is.
    Bound v{"10.4"};
    ParamInfo info;
    info.label = "Length";
    info.slider = ParamInfo::Range{4, 64};
    info.presets = {{"10", 10}, {"16", 16}};
    info.describe = [](double x) -> std::optional<std::string> {
        return "about " + NumberControl::format(x);
    };
    NumberControl control(param, info, v.binding());
    control.resize(272, 120);
    control.show();
    auto chips = control.findChildren<Chip*>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->selected());
    // Written behind the control's back, so nothing is shown until refresh() reads the binding
    // again.
    v.value = "10.5";
    control.refresh();
    // Looked up again, so the test doesn't depend on the chips surviving a refresh.
    chips = control.findChildren<Chip*>();
    EXPECT_FALSE(chips[0]->selected());
    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_EQ(v.value, "16");
    EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("caption"))->text(), "about 16");
    Slider* slider = control.slider();
    ASSERT_TRUE(slider);
    // Two pixels from the right edge lies past the end of the track, so the value is the slider's
    // own maximum, 64, not the parameter's 256.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, 10));
    EXPECT_EQ(v.value, "64");
}

// The track starts 7 in from each side. At x 54 the value is 47, which is 9.4 steps of 5 and snaps
// to 45; at 54.5 it is 47.5, 9.5 steps, and goes up to 50. The range's ends hold even off the
// step: x 0 gives the minimum of 1. A step of 0 means no snapping, and a width too small for a
// track still gives a value in range.
TEST(Slider, SnapsToWholeStepsFromZero) {
    struct Case {
        double x, width;
        ParamInfo::Range range;
        double step, value;
    };
    // 100 + 14 wide gives a usable track of 100.
    const std::vector<Case> cases = {
        {7 + 47, 114, {0, 100}, 5, 45}, {7 + 47.5, 114, {0, 100}, 5, 50},  {0, 114, {1, 100}, 5, 1},
        {500, 114, {0, 100}, 5, 100},   {7 + 33.3, 114, {0, 1}, 0, 0.333}, {10, 10, {0, 10}, 1, 10},
    };
    for (const auto& t : cases)
        EXPECT_NEAR(Slider::valueAt(t.x, t.width, t.range, t.step), t.value, 1e-9) << t.x;
    // The inverse direction: 7 for the inset plus 50 along the track. A value beyond the range
    // leaves the thumb at the track's end, 107.
    EXPECT_DOUBLE_EQ(Slider::thumbCentre(50, 114, {0, 100}), 57);
    EXPECT_DOUBLE_EQ(Slider::thumbCentre(500, 114, {0, 100}), 107);
}

TEST(ParamControl, TogglesWriteOneOrZeroAndColoursReadHex) {
    ensureApp();
    // "true" must read as on, or the first click would write "1" instead of "0".
    Bound v{"true"};
    ParamControl toggle(ToolParameter::toggle("t", "Ring", false), nullptr, "m", v.binding());
    toggle.show();
    auto* row = toggle.findChildren<QAbstractButton*>().front();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() / 2));
    EXPECT_EQ(v.value, "0");
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() / 2));
    EXPECT_EQ(v.value, "1");

    // A text parameter counts as a colour by its default, which needs all six digits.
    EXPECT_TRUE(ParamControl::isColor(ToolParameter::text("c", "C", "#FFFFFF")));
    EXPECT_FALSE(ParamControl::isColor(ToolParameter::text("c", "C", "#FFF")));
    EXPECT_EQ(hexOf(QColor(255, 255, 255)), "#FFFFFF");
    // Half of 255 is 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ(hexOf(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "#808080");
    // This helper reads no colour names and answers black; the well itself reads more notations,
    // as the next test shows.
    EXPECT_EQ(colorFromHex("teal"), QColor(Qt::black));
    Bound colour{"#12AB9F"};
    ParamControl well(ToolParameter::text("c", "Colour", "#FFFFFF"), nullptr, "m",
                      colour.binding());
    EXPECT_EQ(well.findChild<ColorWell*>()->color(), QColor("#12AB9F"));
    colour.value = "";
    well.refresh();
    EXPECT_EQ(well.findChild<ColorWell*>()->color(), QColor("#FFFFFF"));
}

// The colour well shows the colour its tool will draw with: the text read by the tool library's
// own parser, every notation it reads ("#F00", "rgb(…)", a name), and the parameter's default for
// text that is no colour, as the tool falls back to it.
TEST(ParamControl, TheColourWellShowsWhatItsToolWillUse) {
    ensureApp();
    struct Case {
        const char* typed;
        QColor want;
    };
    // The last two are no colours, one because of the space inside it, so both expect the default
    // #336699.
    const Case cases[] = {
        {"ff0000", QColor::fromRgb(255, 0, 0)},
        {"#ff8800", QColor::fromRgb(255, 136, 0)},
        {"#F00", QColor::fromRgb(255, 0, 0)},
        {"#FFF", QColor::fromRgb(255, 255, 255)},
        {"rgb(0, 0, 255)", QColor::fromRgb(0, 0, 255)},
        {"#12 AB9F", QColor::fromRgb(0x33, 0x66, 0x99)},
        {"nonsense", QColor::fromRgb(0x33, 0x66, 0x99)},
    };
    Bound colour{"#336699"};
    ParamControl control(ToolParameter::text("c", "Colour", "#336699"), nullptr, "m",
                         colour.binding());
    control.resize(300, 60);
    control.show();
    auto* well = control.findChild<ColorWell*>();
    auto* field = control.findChild<QLineEdit*>();
    ASSERT_TRUE(well && field);
    for (const Case& c : cases) {
        // Typing adds to what is there, so the last case's text has to go first.
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // The text is stored exactly as typed, even when it is no colour.
        EXPECT_EQ(colour.value, c.typed);
        // Comparing rgb() looks at the 8-bit channels only; comparing QColor objects would also
        // compare how each was specified.
        EXPECT_EQ(well->color().rgb(), c.want.rgb()) << c.typed;
        // Shown again from the stored value, the well reads it the same way.
        control.refresh();
        EXPECT_EQ(well->color().rgb(), c.want.rgb()) << c.typed;
        if (std::string_view(c.typed) == "#F00") {
            // QPixmap::save doesn't create missing folders.
            QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
            control.grab().save(
                QStringLiteral(QUORVANT_SCREENS_DIR "/toolpage-colour-well-typed.png"));
        }
    }
}

// The QR page's foreground well agrees with the code the tool draws for the same text.
TEST(ParamControl, TheQrWellAgreesWithTheQrCode) {
    ensureApp();
    const Tool* qr = ToolRegistry::tool("qr");
    ASSERT_NE(qr, nullptr);
    // Kept in a local so that begin(), end() and the found iterator all belong to one vector that
    // lives through the test.
    const std::vector<ToolParameter> params = qr->parameters();
    const auto fg = std::find_if(params.begin(), params.end(),
                                 [](const ToolParameter& p) { return p.id == "fg"; });
    ASSERT_NE(fg, params.end());
    Bound colour{"#F00"};
    ParamControl control(*fg, qr, qr->modes().front().id, colour.binding());
    auto* well = control.findChild<ColorWell*>();
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->color().rgb(), QColor::fromRgb(255, 0, 0).rgb());
}

TEST(PageParts, FlowCheckerboardBarMarginsAndTiles) {
    using Row = std::vector<int>;
    auto rows = [](int width) {
        std::vector<Row> out;
        for (const auto& r : FlowLayout::arrange({{40, 20}, {40, 20}, {40, 20}}, 8, width))
            out.push_back(r.indices);
        return out;
    };
    // Two items take 40 + 8 + 40 = 88; a third needs 136, so it wraps at 100 and just fits at 136.
    // The gap counts between items only.
    EXPECT_EQ(rows(100), (std::vector<Row>{{0, 1}, {2}}));
    EXPECT_EQ(rows(136), (std::vector<Row>{{0, 1, 2}}));
    // An item wider than the line still gets a row, with no empty row before it.
    EXPECT_EQ(FlowLayout::arrange({{200, 10}}, 8, 100).size(), 1u);
    // Squares of 8, listing only every other one: columns 0 and 16 in the first row, 8 in the
    // second. Those cut off by the edge are included.
    EXPECT_EQ(Checkerboard::cells(20, 12), (std::vector<QPoint>{{0, 0}, {16, 0}, {8, 8}}));
    EXPECT_TRUE(Checkerboard::cells(0, 10).empty());
    // 0.01 of 200 would be 2, but a started bar shows at least 6; progress above 1 stops at the
    // full width.
    EXPECT_EQ(WorkingBar::fillWidth(0.5, 200), 100);
    EXPECT_EQ(WorkingBar::fillWidth(0.01, 200), 6);
    EXPECT_EQ(WorkingBar::fillWidth(1.2, 200), 200);
    // Each pair sits on either side of a change, at 700 and at 1100.
    for (auto [w, m] :
         std::vector<std::pair<int, int>>{{699, 24}, {700, 32}, {1099, 32}, {1100, 48}})
        EXPECT_EQ(Page::margin(w), m) << w;
    EXPECT_EQ(IconTile::cornerRadius(36), 6);
    EXPECT_EQ(IconTile::cornerRadius(36.5), 8);
}

TEST(PageParts, APageAtTheMarginEdges) {
    ensureApp();
    Page page;
    // Being inside the page, as mapTo below requires, the child is deleted with it.
    auto* child = new QWidget;
    page.addWidget(child);
    for (auto [w, m] : std::vector<std::pair<int, int>>{{699, 24}, {700, 32}, {1100, 48}}) {
        page.resize(w, 400);
        page.show();
        // Delivers the pending resize and layout events, without which the child could still have
        // its old geometry.
        QCoreApplication::processEvents();
        EXPECT_EQ(page.currentMargin(), m) << w;
        // At 1100 the margins of 48 leave 1004, so the column is capped at 960 and starts at 48 +
        // 44 / 2 = 70. At 699 it fills the remaining 651 and starts at the margin, 24.
        const int column = std::min(960, w - 2 * m);
        EXPECT_EQ(child->width(), column) << w;
        EXPECT_EQ(child->mapTo(&page, QPoint(0, 0)).x(), m + (w - 2 * m - column) / 2) << w;
    }
    // A wide page centres a column of 960.
    page.resize(1400, 400);
    QCoreApplication::processEvents();
    // 48 + (1304 - 960) / 2 = 220.
    EXPECT_EQ(child->mapTo(&page, QPoint(0, 0)).x(), 220);
    EXPECT_EQ(child->width(), 960);
}

}  // namespace
}  // namespace quorvant::app
