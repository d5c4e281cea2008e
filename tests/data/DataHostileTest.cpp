/*
 * Runs the CSV and statistics tools through the shared hostile inputs.
 */
#include "TestHostileInputs.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/StatisticsTool.hpp"

namespace {

TEST(DataHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(quorvant::CSVTool());
    quorvant::testing::runHostile(quorvant::StatisticsTool());
}

}  // namespace
