#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "TestSupport.hpp"
#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

std::vector<std::string> ids(const std::vector<const Tool*>& tools) {
    std::vector<std::string> v;
    for (const Tool* t : tools) v.push_back(t->id());
    return v;
}

std::vector<std::string> ids(const std::vector<Command>& commands) {
    std::vector<std::string> v;
    for (const auto& c : commands) v.push_back(c.id());
    return v;
}

// The fixed catalogue order of every tool.
const std::vector<std::string>& kOrder = catalogueOrder();

TEST(RegistryTest, ToolsFollowTheFixedOrderOnceEach) {
    // The catalogue names each tool once, and the registry holds exactly its tools in its order:
    // a tool left out, built twice or out of place shows here, however many tools there are.
    ASSERT_FALSE(kOrder.empty());
    std::set<std::string> listed;
    for (const auto& id : kOrder) EXPECT_TRUE(listed.insert(id).second) << id << " twice";
    EXPECT_EQ(ids(ToolRegistry::tools()), kOrder);
    for (const Tool* t : ToolRegistry::tools()) {
        EXPECT_FALSE(t->modes().empty()) << t->id();
        std::set<std::string> params;
        for (const auto& p : t->parameters())
            EXPECT_TRUE(params.insert(p.id).second) << t->id() << "." << p.id;
    }
}

TEST(RegistryTest, CommandsExpandEveryModeInOrder) {
    std::vector<std::string> expected;
    for (const Tool* t : ToolRegistry::tools()) {
        for (const auto& m : t->modes()) expected.push_back(t->id() + "." + m.id);
    }
    EXPECT_EQ(ids(ToolRegistry::commands()), expected);
    // Every command refers to the registry's own instance.
    for (const auto& c : ToolRegistry::commands())
        EXPECT_EQ(ToolRegistry::tool(c.tool->id()), c.tool);
}

TEST(RegistryTest, LookupByIdIsExact) {
    ASSERT_NE(ToolRegistry::tool("recorder"), nullptr);
    EXPECT_EQ(ToolRegistry::tool("recorder")->title(), "Recorder");
    for (const char* miss : {"Recorder", " recorder", "recorder.voice", ""})
        EXPECT_EQ(ToolRegistry::tool(miss), nullptr);
}

TEST(RegistryTest, ToolsByCategoryKeepRegistryOrder) {
    for (ToolCategory c : allCategories()) {
        for (const Tool* t : ToolRegistry::tools(c)) EXPECT_EQ(t->category(), c);
    }
    // The media tools keep the catalogue's order, whatever other tools come between them.
    const std::vector<std::string> order = {"recorder",  "video",    "frames", "audio",
                                            "mediainfo", "waveform", "tones"};
    std::vector<std::string> listed;
    for (const std::string& id : ids(ToolRegistry::tools(ToolCategory::media)))
        if (std::find(order.begin(), order.end(), id) != order.end()) listed.push_back(id);
    EXPECT_EQ(listed, order);
}

TEST(RegistryTest, ToolsAcceptingFiles) {
    quorvant::testing::ScratchDir dir;
    auto pdf = dir.write("a.pdf");
    auto txt = dir.write("a.txt");
    EXPECT_TRUE(ToolRegistry::tools(std::vector<Path>{}).empty());
    auto forPdf = ids(ToolRegistry::tools(std::vector<Path>{pdf}));
    EXPECT_NE(std::find(forPdf.begin(), forPdf.end(), "pdfedit"), forPdf.end());
    // The PDF editor takes one file at a time.
    auto forTwo = ids(ToolRegistry::tools(std::vector<Path>{pdf, pdf}));
    EXPECT_EQ(std::find(forTwo.begin(), forTwo.end(), "pdfedit"), forTwo.end());
    auto forTxt = ids(ToolRegistry::tools(std::vector<Path>{txt}));
    EXPECT_EQ(std::find(forTxt.begin(), forTxt.end(), "pdfedit"), forTxt.end());
    for (const Tool* t : ToolRegistry::tools(std::vector<Path>{txt, pdf}))
        EXPECT_TRUE(t->inputKind().isFiles());
}

TEST(RegistrySearchTest, EmptyQueriesListInRegistryOrder) {
    auto all = ids(ToolRegistry::commands());
    auto firstThree = std::vector<std::string>(all.begin(), all.begin() + 3);
    EXPECT_EQ(ids(ToolRegistry::search("", 3)), firstThree);
    EXPECT_EQ(ids(ToolRegistry::search(" \t ", 3)), firstThree);
    // Line breaks are not trimmed but make no tokens: every command scores alike.
    EXPECT_EQ(ids(ToolRegistry::search("\n", 3)), firstThree);
    EXPECT_TRUE(ToolRegistry::search("recorder", 0).empty());
    EXPECT_EQ(ToolRegistry::search("", 100000).size(), all.size());
}

TEST(RegistrySearchTest, RanksByScoreThenRegistryOrder) {
    // "Recorder: Dictation" is the shortest title with the word "recorder" at its start.
    auto hits = ids(ToolRegistry::search("recorder", 3));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], "recorder.dictation");
    // Equal scores keep registry order.
    auto screens = ids(ToolRegistry::search("record", 10));
    auto screen = std::find(screens.begin(), screens.end(), "recorder.screen");
    auto webcam = std::find(screens.begin(), screens.end(), "recorder.webcam");
    ASSERT_NE(screen, screens.end());
    ASSERT_NE(webcam, screens.end());
    EXPECT_LT(screen, webcam);
    EXPECT_TRUE(ToolRegistry::search("zzzzqqq", 10).empty());
}

TEST(RegistrySearchTest, KeywordsFindThroughTheSearchText) {
    // "loom" is only a keyword of the recorder; elsewhere it matches loosely at best.
    auto hits = ids(ToolRegistry::search("loom", 10));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].rfind("recorder.", 0), 0u) << hits[0];
}

TEST(RegistryTest, FirstUseFromManyThreadsMakesOneList) {
    std::vector<std::thread> threads;
    std::vector<const std::vector<Command>*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &ToolRegistry::commands(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(RegistryTest, AFileVersionIsAToolTakingFiles) {
    // A text tool given files points to the tool it declares as its file version (the command
    // line's tests run each there is).
    std::size_t declared = 0;
    for (const Tool* t : ToolRegistry::tools()) {
        if (t->fileVersion().empty()) continue;
        ++declared;
        EXPECT_EQ(t->inputKind().kind, InputKind::Kind::text) << t->id();
        const Tool* files = ToolRegistry::tool(t->fileVersion());
        ASSERT_NE(files, nullptr) << t->id() << " names " << t->fileVersion();
        EXPECT_TRUE(files->inputKind().isFiles()) << t->id() << " names " << t->fileVersion();
    }
    EXPECT_GT(declared, 0u);
}

TEST(RegistryTest, ToolsThatActOnTheComputerSaySo) {
    // Walks over every tool run everything else; these must never be run by them.
    for (const char* id : {"system", "uninstall", "awake", "brightness", "window", "screengrab",
                           "clipboard", "timer"}) {
        if (const Tool* tool = ToolRegistry::tool(id)) {
            EXPECT_TRUE(tool->actsOnComputer()) << id;
        }
    }
}

}  // namespace
