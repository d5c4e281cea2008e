/*
 * Runs six text tools through the shared hostile-input helper, giving it a fresh,
 * default-constructed tool for each call, so nothing one tool keeps in its members can affect the
 * run of the next.
 */
#include "TestHostileInputs.hpp"
#include "tools/text/Extractor.hpp"
#include "tools/text/FancyText.hpp"
#include "tools/text/FindReplace.hpp"
#include "tools/text/LoremIpsum.hpp"
#include "tools/text/MarkdownTool.hpp"
#include "tools/text/Redactor.hpp"

namespace {

TEST(TextHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(quorvant::Extractor());
    quorvant::testing::runHostile(quorvant::FancyText());
    quorvant::testing::runHostile(quorvant::FindReplace());
    quorvant::testing::runHostile(quorvant::LoremIpsum());
    quorvant::testing::runHostile(quorvant::MarkdownTool());
    quorvant::testing::runHostile(quorvant::Redactor());
}

}  // namespace
