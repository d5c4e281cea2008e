// The intelligence declarations, and which of them the registry holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalog/ToolRegistry.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

using namespace quorvant;

namespace {

// Looks a parameter up by id in a fresh copy of the tool's list. The returned reference points
// into storage shared by all calls, so it holds only until the next call, even one for another
// tool.
const ToolParameter& param(const Tool& tool, const std::string& id) {
    // Static, so that the returned element outlives the call; a plain local would leave the caller
    // with a dangling reference.
    static std::vector<ToolParameter> keep;
    keep = tool.parameters();
    for (const auto& p : keep)
        if (p.id == id) return p;
    // A missing id throws, which ends the test with the id in the message.
    throw std::runtime_error("no parameter " + id);
}

TEST(IntelligenceDeclarations, ToolsWithTheirModesAndDefaults) {
    ChartTool chart;
    BrightnessTool brightness;
    WritingTool write;
    TranslateTool translate;
    OCRTool ocr;
    VisionImageTool vision;
    UpscaleTool upscale;
    EraseTool erase;
    SemanticSearch semantic;
    ImageAnalyzer analyze;
    TranscribeTool transcribe;
    LanguageTool language;
    SpeakTool speak;
    // Each tool's id and modes it must keep offering (others may join them).
    struct Case {
        // A reference, so the tools above must be declared before the table and outlive it.
        const Tool& tool;
        std::string id;
        std::vector<std::string> modes;
        bool runsLive;
    };
    const Case cases[] = {
        {chart, "chart", {"bar", "line", "area", "pie", "scatter"}, false},
        {brightness, "brightness", {"set", "up", "down"}, false},
        {write,
         "write",
         {"summary", "bullets", "tldr", "proofread", "rewrite", "formal", "friendly", "concise",
          "expand", "reply", "title", "ask", "prompt"},
         false},
        {translate, "translate", {"translate"}, false},
        {ocr, "ocr", {"text", "lines", "table"}, false},
        {vision,
         "vision",
         {"removebg", "replacebg", "sticker", "blurfaces", "pixelfaces", "subjectcrop"},
         false},
        {upscale, "upscale", {"2", "3", "4"}, false},
        {erase, "erase", {"rect", "corner"}, false},
        {semantic, "semantic", {"search"}, false},
        {analyze, "analyze", {"codes", "tags", "faces", "horizon"}, false},
        {transcribe, "transcribe", {"text", "timed", "srt", "vtt"}, false},
        {language,
         "language",
         {"detect", "sentiment", "entities", "pos", "lemma", "keywords", "sentences"},
         true},
        {speak, "speak", {"save"}, false}};
    // EXPECT checks let the loop go on after a mismatch, so one run reports every tool that
    // differs; the streamed id tells which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(c.tool.id(), c.id);
        for (const std::string& mode : c.modes)
            EXPECT_TRUE(c.tool.hasMode(mode)) << c.id << " " << mode;
        EXPECT_EQ(c.tool.runsLive(), c.runsLive) << c.id;
    }
    // The registry's value for the brightness level, not the brightness Part's 100.
    EXPECT_EQ(param(brightness, "level").defaultValue, "70");
    EXPECT_TRUE(param(brightness, "level").showsIn("set"));
    EXPECT_FALSE(param(brightness, "level").showsIn("up"));
    // The whole set is compared: order is irrelevant, but a mode added or dropped fails.
    EXPECT_EQ(param(write, "question").modes, (std::set<std::string>{"ask", "prompt", "reply"}));
    EXPECT_EQ(write.summary(),
              "Summarize, rewrite, proofread, change tone, make a list, answer questions about "
              "text. A local language model; nothing leaves your computer.");
    // The loop alone would pass if mode "4" were gone; the upscale row of the table above is what
    // proves it exists.
    for (const ToolMode& m : upscale.modes())
        if (m.id == "4") {
            EXPECT_EQ(m.title, "4\u00d7");
        }
    // Percentages as x, y, width, height: on a 200 × 100 picture this default gives the area 160,
    // 90, 36, 8.
    EXPECT_EQ(param(erase, "rect").defaultValue, "80, 90, 18, 8");
    EXPECT_EQ(param(erase, "size").defaultValue, "12");
    EXPECT_EQ(param(ocr, "level").defaultValue, "accurate");
    EXPECT_TRUE(analyze.parameters().empty());
    EXPECT_FALSE(transcribe.inputKind().multiple);
    EXPECT_TRUE(ocr.inputKind().multiple);
    EXPECT_TRUE(semantic.accepts(std::filesystem::temp_directory_path()));

    // std::get throws if the parameter is not a choice. Finish with these options before calling
    // param again, since that call replaces the list they were read from.
    const auto& to = std::get<ToolParameter::Choice>(param(translate, "to").kind).options();
    // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
    ASSERT_FALSE(to.empty());
    EXPECT_EQ(to.front().id, "en");
    EXPECT_TRUE(
        std::any_of(to.begin(), to.end(), [](const ToolMode& o) { return o.id == "zh-Hans"; }));
    EXPECT_EQ(param(translate, "to").defaultValue, "en");
    const auto& voices = std::get<ToolParameter::Choice>(param(speak, "voice").kind).options();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front().title, "System default");
    EXPECT_EQ(param(speak, "voice").defaultValue, "");
}

TEST(IntelligenceDeclarations, ToolsWithWorkJoinTheRegistryOthersAreUnavailable) {
    for (const char* id : {"write", "ocr", "erase", "analyze"})
        EXPECT_NE(ToolRegistry::tool(id), nullptr) << id;
    for (const char* id : {"translate", "language"})
        EXPECT_NE(ToolRegistry::tool(id), nullptr) << id;
    // A declared tool whose work is not built yet says so instead of failing oddly.
    BrightnessTool brightness;
    // Called on a local object, so this holds whether or not the registry lists the tool.
    try {
        brightness.perform(ToolInput::makeText(""), "up", {}, {});
        // Reached only when perform returns normally; without it a call that throws nothing would
        // pass.
        ADD_FAILURE() << "brightness ran";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
    }
}

}  // namespace
