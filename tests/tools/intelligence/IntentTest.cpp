// The request planner: the shortlist over the real registry, the reply reader, and plans with
// and without a (fake) model.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeModel.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/intelligence/Intent.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

std::vector<std::string> ids(const std::vector<Command>& commands) {
    std::vector<std::string> out;
    for (const Command& c : commands) out.push_back(c.id());
    return out;
}

// The shortlist worked out by hand from the catalogue search, as the points rule says.
std::vector<std::string> byHand(const std::vector<std::string>& words, const std::string& whole,
                                std::size_t limit) {
    std::vector<std::pair<std::string, long>> tally;
    auto add = [&](const std::vector<Command>& found, long first, long step) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            auto it = std::find_if(tally.begin(), tally.end(),
                                   [&](const auto& e) { return e.first == found[i].id(); });
            if (it == tally.end()) it = tally.insert(tally.end(), {found[i].id(), 0});
            it->second += first - step * static_cast<long>(i);
        }
    };
    for (const std::string& w : words) add(ToolRegistry::search(w, 40), 40, 1);
    add(ToolRegistry::search(whole, 20), 40, 2);
    std::stable_sort(tally.begin(), tally.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tally.size() && i < limit; ++i) out.push_back(tally[i].first);
    return out;
}

TEST(IntentShortlist, PointsOverTheRealRegistry) {
    // "the" is a stop word and "to" too short: only make, pdf and smaller are searched.
    EXPECT_EQ(ids(intent::shortlist("Make the PDF to smaller", 30)),
              byHand({"make", "pdf", "smaller"}, "Make the PDF to smaller", 30));
    // The same word twice counts twice.
    EXPECT_EQ(ids(intent::shortlist("text text case", 30)),
              byHand({"text", "text", "case"}, "text text case", 30));
    // No words: only the whole request's search, at most 20.
    EXPECT_EQ(ids(intent::shortlist("to a of", 30)), byHand({}, "to a of", 30));
    EXPECT_LE(intent::shortlist("to a of", 30).size(), 20u);
    EXPECT_EQ(intent::shortlist("title case", 3).size(), 3u);
    EXPECT_TRUE(intent::shortlist("zzqqxxjj", 30).empty());
    EXPECT_EQ(intent::plan("zzqqxxjj"), std::nullopt);
}

TEST(IntentReply, RepliesAreReadLineByLine) {
    using Plan = intent::Plan;
    struct Case {
        std::string reply;
        std::optional<Plan> plan;
    };
    const std::vector<Case> cases = {
        {"COMMAND: case.title\nINPUT: NONE", Plan{"case.title", std::nullopt}},
        {"command:   case.title\t\ninput: \u201cmy words\u201d", Plan{"case.title", "my words"}},
        {"COMMAND: a.b\nINPUT: \"\"quoted\"\"", Plan{"a.b", "quoted"}},
        {"COMMAND: a.b\nINPUT: none", Plan{"a.b", std::nullopt}},
        {"COMMAND: a.b\nINPUT:", Plan{"a.b", ""}},
        {"COMMAND: a.b\nCOMMAND: c.d\nINPUT: x\nINPUT: NONE", Plan{"c.d", std::nullopt}},
        {" COMMAND: a.b", std::nullopt},
        {"INPUT: x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(intent::parseReply(c.reply), c.plan) << c.reply;
}

using IntentPlan = WithFakeModel;

TEST_F(IntentPlan, TheModelChoosesAmongTheShortlistElseTheBestWins) {
    const std::string request = "make this title case";
    const std::vector<Command> list = intent::shortlist(request, 30);
    ASSERT_GE(list.size(), 2u);
    const auto runnable =
        std::find_if(list.begin(), list.end(), [](const Command& c) { return !c.needsModel(); });
    ASSERT_NE(runnable, list.end());
    const intent::Plan fallback{runnable->id(), std::nullopt};
    const std::string second = list[1].id();

    model_->reply = "COMMAND: " + second + "\nINPUT: \u201cthis\u201d";
    EXPECT_EQ(intent::plan(request), (intent::Plan{second, "this"}));
    ASSERT_EQ(model_->asked.size(), 1u);
    const std::string& prompt = model_->asked[0].second;
    EXPECT_TRUE(prompt.starts_with("Request: make this title case\n\nCommands:\n")) << prompt;
    EXPECT_NE(prompt.find("\n" + list.front().id() + ": " + list.front().title() + " \u2014 "),
              std::string::npos);
    EXPECT_TRUE(
        prompt.ends_with("\n\nReply with exactly two lines:\nCOMMAND: <one command id "
                         "from the list>\nINPUT: <text the command should process, quoted "
                         "from the request, or NONE>"))
        << prompt;
    EXPECT_EQ(model_->asked[0].first,
              "You route a user's request to one command of a computer utility app. Choose the "
              "single best command id from the list.");

    const std::vector<std::string> unusable = {
        "COMMAND: " + second + "X", "COMMAND: " + std::string("pdfocr.ocr"), "nothing useful"};
    for (const std::string& reply : unusable) {
        model_->reply = reply;
        EXPECT_EQ(intent::plan(request), fallback) << reply;
    }
    model_->fails = true;
    EXPECT_EQ(intent::plan(request), fallback);
    model_->fails = false;
    model_->available = false;
    model_->asked.clear();
    EXPECT_EQ(intent::plan(request), fallback);
    EXPECT_TRUE(model_->asked.empty());
}

}  // namespace

// Without a model's choice the plan is the best shortlisted command that runs here: a request
// whose best match needs a model that isn't installed ("Make concise" for "make this title case")
// gets the runnable one after it, never the one that would fail.
TEST(IntentPlanWithoutModel, TheBestCommandThatRunsHereWins) {
    for (const char* request :
         {"make this title case", "make this concise", "summarize this text", "proofread this"}) {
        const std::vector<Command> list = intent::shortlist(request, 30);
        ASSERT_FALSE(list.empty()) << request;
        const auto planned = intent::plan(request);
        ASSERT_TRUE(planned) << request;
        const auto it = std::find_if(list.begin(), list.end(), [&](const Command& cmd) {
            return cmd.id() == planned->command;
        });
        ASSERT_NE(it, list.end()) << request << ": " << planned->command;
        EXPECT_FALSE(it->needsModel()) << request << ": " << planned->command;
        // Every command shortlisted before it is one that can't run here.
        for (auto before = list.begin(); before != it; ++before)
            EXPECT_TRUE(before->needsModel()) << request << ": " << before->id();
        EXPECT_EQ(planned->input, std::nullopt);
    }
    // The request of the palette's own hint: its best match needs a model.
    EXPECT_TRUE(intent::shortlist("make this title case", 30).front().needsModel());
}
