/*
 * Hands a default-built instance of each of seven data tools to the shared hostile-input runner,
 * one after another.
 */
#include "TestHostileInputs.hpp"
#include "tools/data/CSVJSON.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JSONTool.hpp"
#include "tools/data/MockData.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/data/YAMLTool.hpp"

namespace {

// The list is written by hand: a new data tool is not covered by this test until it gets a line
// here.
TEST(DataHostileTest, EveryModeSurvivesHostileInput) {
    // Each temporary lives until its statement ends, so no tool object is shared between calls.
    quorvant::testing::runHostile(quorvant::CSVTool());
    quorvant::testing::runHostile(quorvant::StatisticsTool());
    quorvant::testing::runHostile(quorvant::JSONTool());
    quorvant::testing::runHostile(quorvant::JSONExtras());
    quorvant::testing::runHostile(quorvant::YAMLTool());
    quorvant::testing::runHostile(quorvant::CSVJSON());
    quorvant::testing::runHostile(quorvant::MockData());
}

}  // namespace
