/*
 * Puts the encoder, escape, timestamp and JSON code generation tools through the shared runHostile
 * helper, one default-built instance each, with no expected outputs of its own.
 */
#include "TestHostileInputs.hpp"
#include "tools/developer/Encoder.hpp"
#include "tools/developer/EscapeTool.hpp"
#include "tools/developer/JSONCodegen.hpp"
#include "tools/developer/TimestampTool.hpp"

namespace {

TEST(DeveloperHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(quorvant::Encoder());
    quorvant::testing::runHostile(quorvant::EscapeTool());
    quorvant::testing::runHostile(quorvant::TimestampTool());
    quorvant::testing::runHostile(quorvant::JSONCodegen());
}

}  // namespace
