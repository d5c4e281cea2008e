/*
 * Checks how the window tools hand their work to the app through one process-wide opener, and what
 * they say when it is absent or refuses. The fixture puts in an opener that records each request
 * and answers with a flag the test can set. A tool run then shows up as a recorded window, mode
 * and file list, next to the text or error the caller gets. The opener is taken out after each
 * test, because the first test needs a process that has none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/bridge/AppBridge.hpp"
#include "tools/appwindows/AppWindowTools.hpp"

using namespace quorvant;

namespace {

// The family's tools, by id.
const Tool& windowTool(std::string_view id) {
    // Static, so the references handed out stay valid for the whole run.
    static const std::unique_ptr<Tool> tools[] = {
        std::make_unique<AnnotateTool>(), std::make_unique<PDFEditorTool>(),
        std::make_unique<CalendarTool>(), std::make_unique<RecorderTool>(),
        std::make_unique<ShelfTool>()};
    for (const auto& tool : tools)
        if (tool->id() == id) return *tool;
    // A mistyped id stops the test with its name.
    throw std::logic_error("no window tool " + std::string(id));
}

struct Call {
    AppBridge::Window window;
    std::string mode;
    std::vector<Path> files;
};

class AppBridgeTest : public ::testing::Test {
  protected:
    // The opener holds a pointer to this fixture, so it must go before the fixture does.
    void TearDown() override { AppBridge::setOpen(nullptr); }
    std::vector<Call> install() {
        calls_.clear();
        AppBridge::setOpen(
            [this](AppBridge::Window w, const std::string& m, const std::vector<Path>& f) {
                // Recorded before the answer, so a refused request is counted too.
                calls_.push_back({w, m, f});
                return opens_;
            });
        return {};
    }
    ToolResult perform(const std::string& id, const std::string& mode, const ToolInput& input) {
        return windowTool(id).perform(input, mode, {}, {});
    }
    std::vector<Call> calls_;
    bool opens_ = true;
};

TEST_F(AppBridgeTest, WithoutTheAppEveryWindowToolIsUnavailable) {
    for (const char* id : {"annotate", "pdfedit", "calendar", "recorder", "shelf"}) {
        const Tool& tool = windowTool(id);
        EXPECT_FALSE(tool.runsLive());
        EXPECT_TRUE(tool.parameters().empty());
        try {
            // No opener is installed here, so even a tool's first listed mode must refuse.
            tool.perform(ToolInput::makeNone(), tool.modes().front().id, {}, {});
            FAIL() << id;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_STREQ(e.what(), "This tool needs the Quorvant app.");
        }
    }
}

TEST_F(AppBridgeTest, EachToolAsksForItsWindow) {
    install();
    const auto files = ToolInput::makeFiles({"/x/a.pdf", "/x/b.pdf"});
    // The last two columns are what the opener should receive. For annotate, only "capture" picks
    // another window, and the mode is passed on even when unknown. The calendar and the recorder
    // drop the two files they are given.
    struct Case {
        const char* tool;
        const char* mode;
        AppBridge::Window window;
        const char* passedMode;
        std::size_t files;
    } cases[] = {
        {"annotate", "capture", AppBridge::Window::capture, "capture", 2},
        {"annotate", "open", AppBridge::Window::annotate, "open", 2},
        {"annotate", "other", AppBridge::Window::annotate, "other", 2},
        {"pdfedit", "open", AppBridge::Window::pdfEditor, "", 2},
        {"calendar", "show", AppBridge::Window::calendar, "", 0},
        {"recorder", "meeting", AppBridge::Window::recorder, "meeting", 0},
        {"shelf", "show", AppBridge::Window::shelf, "", 2},
    };
    for (const auto& c : cases) {
        calls_.clear();
        EXPECT_EQ(perform(c.tool, c.mode, files).text(), "Opened.");
        // An assertion that ends the test, since the lines below index the first call.
        ASSERT_EQ(calls_.size(), 1u) << c.tool;
        EXPECT_EQ(calls_[0].window, c.window) << c.tool;
        EXPECT_EQ(calls_[0].mode, c.passedMode) << c.tool;
        EXPECT_EQ(calls_[0].files.size(), c.files) << c.tool;
    }
    calls_.clear();
    perform("pdfedit", "open", ToolInput::makeNone());
    EXPECT_TRUE(calls_.at(0).files.empty());
}

TEST_F(AppBridgeTest, AWindowTheProgramLacksIsNotReportedAsOpened) {
    install();
    // The opener is there but says no, which has its own sentence, apart from the one for a
    // missing app.
    opens_ = false;
    try {
        perform("calendar", "show", ToolInput::makeNone());
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
        EXPECT_STREQ(e.what(), "This window isn\u2019t available yet.");
    }
    EXPECT_EQ(calls_.size(), 1u);
}

}  // namespace
