/*
 * Runs the shared hostile-input check on the colour and contrast tools, each default-constructed.
 */
#include "TestHostileInputs.hpp"
#include "tools/design/ColorTool.hpp"
#include "tools/design/ContrastTool.hpp"

namespace {

TEST(DesignHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(quorvant::ColorTool());
    quorvant::testing::runHostile(quorvant::ContrastTool());
}

}  // namespace
