/*
 * Checks that ChmodTool reads octal and letter permissions into the same bits and writes one
 * report from them. Most input cases compare just the octal line; others pin the full report or
 * the error.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "tools/developer/ChmodTool.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::runTool;

namespace {

const ChmodTool tool;

std::string octalOf(const std::string& text) {
    auto out = runTool(tool, text, "convert");
    return out.substr(0, out.find('\n'));
}

TEST(ChmodToolTest, BothFormsGiveTheSameReport) {
    const std::string expected =
        "Octal     755\nSymbolic  rwxr-xr-x\nCommand   chmod 755 file\n\n"
        "Owner   read, write, execute\nGroup   read, execute\nOthers  read, execute";
    for (const char* text : {"755", "rwxr-xr-x", "-rwxr-xr-x", "  755\n", "0755"}) {
        EXPECT_EQ(runTool(tool, text, "convert"), expected) << text;
    }
}

TEST(ChmodToolTest, NoPermissionsSpellsNone) {
    EXPECT_EQ(runTool(tool, "000", "convert"),
              "Octal     000\nSymbolic  ---------\nCommand   chmod 000 file\n\n"
              "Owner   none\nGroup   none\nOthers  none");
}

TEST(ChmodToolTest, ReadsModesOfEitherForm) {
    // A leading special digit or file type letter is dropped. In the execute place s and t count
    // as execute, S does not. Nine characters are matched by position, so digits or capitals set
    // no bits and read as 000. Length counts characters, not bytes: the two-byte é fills one place
    // and gives 754.
    const std::pair<const char*, const char*> cases[] = {
        {"0644", "Octal     644"},       {"4755", "Octal     755"},
        {"1777", "Octal     777"},       {"rwsr-xr-t", "Octal     755"},
        {"rwSr--r--", "Octal     644"},  {"drwxr-xr-x", "Octal     755"},
        {"777777777", "Octal     000"},  {"RWXRWXRWX", "Octal     000"},
        {"r--r--r--", "Octal     444"},  {"-w--w--w-", "Octal     222"},
        {"lrwxrwxrwx", "Octal     777"}, {"rwxr-xr-é", "Octal     754"},
    };
    for (auto [text, octal] : cases) EXPECT_EQ(octalOf(text), octal) << text;
}

TEST(ChmodToolTest, SymbolicLineFollowsTheBits) {
    auto out = runTool(tool, "640", "convert");
    EXPECT_NE(out.find("Symbolic  rw-r-----\n"), std::string::npos);
    EXPECT_NE(out.find("Owner   read, write\nGroup   read\nOthers  none"), std::string::npos);
}

TEST(ChmodToolTest, RejectsOtherShapes) {
    // Five digits, eleven letters, the digits 8 and 9, and inner spaces are refused; blanks are
    // trimmed at the ends alone.
    for (const char* text : {"75", "77777", "rwx", "789", "rwxr-xr-xx-", "rwx r-x r-x", "8"}) {
        auto error = errorOf(tool, text, "convert");
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(error->what(), "Use 3 octal digits (755) or 9 letters (rwxr-xr-x).");
    }
}

TEST(ChmodToolTest, BlankInputGivesNothing) {
    EXPECT_EQ(runTool(tool, "", "convert"), "");
    EXPECT_EQ(runTool(tool, " \n\t", "convert"), "");
}

}  // namespace
