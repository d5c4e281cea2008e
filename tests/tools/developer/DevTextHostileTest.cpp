/*
 * Hands a default-built regex, URL, cron, curl, SQL and XML tool in turn to the shared runHostile
 * helper, which supplies the inputs, so another tool of this group needs its own line here.
 */
#include "TestHostileInputs.hpp"
#include "tools/developer/CronTool.hpp"
#include "tools/developer/CurlTool.hpp"
#include "tools/developer/RegexTester.hpp"
#include "tools/developer/SQLFormatter.hpp"
#include "tools/developer/URLTool.hpp"
#include "tools/developer/XMLTool.hpp"

namespace {

TEST(DevTextHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(quorvant::RegexTester());
    quorvant::testing::runHostile(quorvant::URLTool());
    quorvant::testing::runHostile(quorvant::CronTool());
    quorvant::testing::runHostile(quorvant::CurlTool());
    quorvant::testing::runHostile(quorvant::SQLFormatter());
    quorvant::testing::runHostile(quorvant::XMLTool());
}

}  // namespace
