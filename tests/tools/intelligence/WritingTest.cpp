// The writing assistant's prompts, checks and replies with a fake model, and its answer when no
// model is installed.
#include <gtest/gtest.h>

#include "FakeModel.hpp"
#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Goes through the registry and perform() as a caller would, with an empty context as the last
// argument. A ToolError is left to reach the caller, which is why the error tests can wrap this
// call in errorMessage().
std::string write(const std::string& mode, const std::string& text, Params params = {}) {
    const Tool* tool = ToolRegistry::tool("write");
    return tool->perform(ToolInput::makeText(text), mode, params, {}).text();
}

using WritingToolTest = WithFakeModel;

TEST_F(WritingToolTest, PromptsCarryTheTextAndTheQuestion) {
    // The blanks around the reply are there to be cut off: each case expects exactly "Done.".
    model_->reply = "  \n Done. \n\n";
    struct Case {
        std::string mode;
        std::string text;
        Params params;
        std::string instructionStart;
        std::string prompt;
    };
    // Text is trimmed before it is quoted, but the question is not: three spaces pass through and
    // end the prompt with four. Without a question no instruction line is added. "reply" words
    // that line its own way, and an unknown mode falls back to a general instruction.
    const std::vector<Case> cases = {
        {"summary",
         "  Some text.\n",
         {},
         "Summarize the text",
         "Text:\n\"\"\"\nSome text.\n\"\"\""},
        {"summary",
         "T",
         {{"question", "in French"}},
         "Summarize the text",
         "Text:\n\"\"\"\nT\n\"\"\"\n\nInstruction: in French"},
        {"reply", "Hi!", {}, "Draft a concise", "Text:\n\"\"\"\nHi!\n\"\"\""},
        {"reply",
         "Hi!",
         {{"question", "yes"}},
         "Draft a concise",
         "Text:\n\"\"\"\nHi!\n\"\"\"\n\nReply should say: yes"},
        {"ask",
         "T",
         {{"question", "   "}},
         "Answer the user's question",
         "Text:\n\"\"\"\nT\n\"\"\"\n\nInstruction:    "},
        {"unknown",
         "T",
         {{"question", "q"}},
         "Follow the user's instruction",
         "Text:\n\"\"\"\nT\n\"\"\"\n\nInstruction: q"},
    };
    for (const Case& c : cases) {
        // The fake adds each request to this list, so it is emptied to make the count of one
        // belong to this case.
        model_->asked.clear();
        EXPECT_EQ(write(c.mode, c.text, c.params), "Done.") << c.mode;
        ASSERT_EQ(model_->asked.size(), 1u);
        EXPECT_EQ(model_->asked[0].first.substr(0, c.instructionStart.size()), c.instructionStart);
        EXPECT_EQ(model_->asked[0].second, c.prompt) << c.mode;
    }
    EXPECT_EQ(WritingTool::instructions().size(), 13u);
}

TEST_F(WritingToolTest, InputChecksComeFirstAndModelErrorsPassThrough) {
    EXPECT_EQ(errorMessage([] { write("ask", " \n\t "); }), "Paste some text first.");
    EXPECT_EQ(errorMessage([] { write("ask", "text"); }), "Type a question or instruction.");
    EXPECT_EQ(errorMessage([] { write("prompt", "text"); }), "Type a question or instruction.");
    // All three refusals came before any request was sent.
    EXPECT_TRUE(model_->asked.empty());
    model_->fails = true;
    EXPECT_EQ(errorMessage([] { write("summary", "text"); }), "The model refused.");
    // fails is still set here, so the answer also shows that a missing model is reported ahead of
    // a failing one.
    model_->available = false;
    EXPECT_EQ(errorMessage([] { write("summary", "text"); }), "Needs a local language model.");
    EXPECT_FALSE(WritingTool::isAvailable());
}

// A plain TEST without the fixture, so no fake model is set up by it.
TEST(WritingToolWithoutModel, NeedsALocalLanguageModel) {
    EXPECT_FALSE(WritingTool::isAvailable());
    try {
        write("summary", "hi");
        ADD_FAILURE() << "wrote without a model";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
        EXPECT_STREQ(e.what(), "Needs a local language model.");
    }
    // Blank text is reported first even when there is no model to ask.
    EXPECT_EQ(errorMessage([] { write("summary", "   "); }), "Paste some text first.");
    // The built program runs as its own process and must give the same message on its error
    // stream.
    const ProgramRun out = runProgram(QUORVANT_BIN, {"run", "write", "-t", "hi"});
    EXPECT_EQ(out.err, "Needs a local language model.\n");
    EXPECT_NE(out.code, 0);
}

}  // namespace
