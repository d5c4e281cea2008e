/*
 * Runs TextCleaner mode by mode over small texts and compares the whole result, line breaks
 * included, then covers empty text and a mode that doesn't exist.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/TextCleaner.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

TEST(TextCleanerTest, Modes) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
    };
    // A final line break counts as starting one more, empty line: sorting moves that line to the
    // front, and numbering gives it 10 after nine lines, which pads the others to " 1". Sorting
    // compares digit runs as numbers, so file2 precedes file10, and case decides just between
    // otherwise equal lines, lower case first.
    const Case cases[] = {
        {"trim", "  a \t\n\u00A0b\u3000\n\t", "a\nb\n"},
        {"trim", " a \r\n b", "a \r\nb"},  // the carriage return is not trimmed
        {"empty", "a\n \t\n\nb \n", "a\nb "},
        {"empty", "a\r\n\r\nb", "a\r\n\r\nb"},  // a line of a carriage return is not empty
        {"dedupe", "b\na\nb\nB\n b\na", "b\na\nB\n b"},
        {"dedupe", "\u00E9\ne\u0301\nx", "\u00E9\nx"},
        {"dedupe", "a\r\na", "a\r\na"},
        {"sort", "file10\nfile2\nFile1", "File1\nfile2\nfile10"},
        {"sort", "b\nB\na\nb", "a\nb\nb\nB"},
        {"sort", "b\na\n", "\na\nb"},
        {"reverse", "1\n2\n3\n", "\n3\n2\n1"},
        {"spaces", "a  \t b\n \t \n\tc ", "a b\n \n c "},
        {"quotes", "\u201CHi\u201D \u2018x\u2019 6\u2032 2\u2033\n", "\"Hi\" 'x' 6' 2\"\n"},
        {"quotes", "plain 'text'", "plain 'text'"},
        {"number", "a\nb", "1  a\n2  b"},
        {"number", "", "1  "},
        {"number", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         " 1  1\n 2  2\n 3  3\n 4  4\n 5  5\n 6  6\n 7  7\n 8  8\n 9  9\n10  "},
    };
    TextCleaner tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, Params{}), c.output); });
}

TEST(TextCleanerTest, EmptyTextAndUnknownMode) {
    TextCleaner tool;
    // The mode "number" is absent because it turns empty text into "1  ".
    for (const char* mode : {"trim", "empty", "dedupe", "sort", "reverse", "spaces", "quotes"}) {
        EXPECT_EQ(tool.run("", mode, Params{}), "") << mode;
    }
    EXPECT_THROW(tool.run("x", "upper", Params{}), ToolError);
}
