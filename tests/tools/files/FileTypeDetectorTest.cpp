/*
 * Feeds the detector short byte strings and checks the type name and usual extension it answers
 * with, then runs the tool on real files to check the report. The detector looks at contents
 * alone; the report adds what the file's extension claims and warns when the two disagree. Much of
 * the table data marks the limits of that: containers that share the zip signature, extensions
 * with several spellings, and inputs too short or broken to identify.
 */
#include <gtest/gtest.h>

#include "FilesTestSupport.hpp"
#include "tools/files/FileTypeDetector.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Views the string's characters as unsigned bytes without copying them. An empty result means that
// no type was recognised.
std::optional<std::pair<std::string, std::string>> detect(const std::string& bytes) {
    return FileTypeDetector::detect(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The head of a zip whose first entry is `name`, holding `contents` stored (method 0) or
// deflated (8), as an OpenDocument file begins.
std::string zipHead(const std::string& name, const std::string& contents, int method = 0) {
    // Zip stores numbers with the low byte first: 300 becomes 2C 01.
    const auto le16 = [](std::size_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; };
    // The fields of a zip local header in order: signature, version, flags, method, time, date, a
    // zero checksum, both sizes, and the lengths of name and extra data. Each size is written as a
    // low half and a zero high half, so contents must stay under 64 KiB. The contents are not
    // really compressed for method 8; only the field says so. The trailing filler stands for the
    // rest of the archive.
    return std::string("PK\x03\x04", 4) + le16(20) + le16(0) + le16(method) + le16(0) + le16(0) +
           std::string(4, '\0') + le16(contents.size()) + le16(0) + le16(contents.size()) +
           le16(0) + le16(name.size()) + le16(0) + name + contents + std::string(40, 'x');
}

}  // namespace

TEST(FileTypeDetector, OpenDocumentFilesByTheirMimetypeEntry) {
    using P = std::pair<std::string, std::string>;
    const std::string odf = "application/vnd.oasis.opendocument.";
    // The last case is cut at 60 bytes. The header takes 30 and the name 8, so just 22 bytes of
    // the type remain, "application/vnd.oasis.", and a partial type must not be guessed at.
    const std::vector<std::pair<std::string, P>> cases = {
        {zipHead("mimetype", odf + "text"), {"OpenDocument text", "odt"}},
        {zipHead("mimetype", odf + "spreadsheet"), {"OpenDocument spreadsheet", "ods"}},
        {zipHead("mimetype", odf + "presentation"), {"OpenDocument presentation", "odp"}},
        {zipHead("mimetype", odf + "graphics"), {"OpenDocument drawing", "odg"}},
        {zipHead("mimetype", odf + "text-template"), {"OpenDocument text template", "ott"}},
        // Anything else stays a zip: another first entry, a compressed one, another type.
        {zipHead("content.xml", odf + "text"), {"ZIP archive (or DOCX/XLSX/PPTX/EPUB/JAR)", "zip"}},
        {zipHead("mimetype", odf + "text", 8), {"ZIP archive (or DOCX/XLSX/PPTX/EPUB/JAR)", "zip"}},
        {zipHead("mimetype", "application/epub+zip"),
         {"ZIP archive (or DOCX/XLSX/PPTX/EPUB/JAR)", "zip"}},
        {zipHead("mimetype", odf + "text").substr(0, 60),
         {"ZIP archive (or DOCX/XLSX/PPTX/EPUB/JAR)", "zip"}},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(detect(bytes), expected) << bytes;

    // The tool reads far enough into a zip to see the whole entry.
    ScratchDir dir;
    FileTypeDetector tool;
    // This entry ends at byte 84, so a read of only 64 bytes would cut the type short and report a
    // plain zip.
    const std::string head = zipHead("mimetype", odf + "spreadsheet");
    const std::string sheet = runTool(tool, {dir.write("budget.ods", head)}, "detect").text();
    EXPECT_NE(sheet.find("Detected   OpenDocument spreadsheet\n"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("Warning"), std::string::npos) << sheet;
    // An OpenDocument file is a zip, but once the closer type is known, the .zip extension counts
    // as a mismatch.
    EXPECT_NE(runTool(tool, {dir.write("budget.zip", head)}, "detect")
                  .text()
                  .find("Warning    Extension says .zip but contents look like .ods"),
              std::string::npos);
}

TEST(FileTypeDetector, SignaturesAndTextSniffing) {
    using P = std::pair<std::string, std::string>;
    // Strings with zero bytes are given their length, as they would otherwise end at the first
    // zero. Some literals are split because a hex escape takes in every hex digit that follows:
    // the f of "ftyp" or the E of "ELF" would become part of the number.
    const std::vector<std::pair<std::string, std::optional<P>>> cases = {
        {std::string("\x00\x00\x01\x00", 4), P{"ICO icon", "ico"}},
        {std::string("\x00\x01\x00\x00", 4), P{"TrueType font", "ttf"}},
        {std::string("RIFF\x01\x02\x03\x04WEBP", 12), P{"WebP image", "webp"}},
        {std::string("\x00\x00\x00\x18"
                     "ftypheic",
                     12),
         P{"HEIC image", "heic"}},
        {std::string("\x00\x00\x00\x18"
                     "ftypisom",
                     12),
         P{"MP4 / ISO media", "mp4"}},
        {std::string("\x00\x00\x00\x18"
                     "ftypqt  ",
                     12),
         P{"QuickTime movie", "mov"}},
        {"-----BEGIN CERTIFICATE-----", P{"PEM key or certificate", "pem"}},
        {"\x7f"
         "ELF",
         P{"ELF executable", ""}},
        {"  {\"a\": 1}", P{"JSON text", "json"}},
        {"\n<!DOCTYPE HTML><html>", P{"HTML document", "html"}},
        {"  #!/bin/sh\necho hi", P{"Script (#!/bin/sh)", ""}},
        {"#!/bin/sh\r\necho", P{"Script (#!/bin/sh\r\necho)", ""}},
        {"#!/usr/bin/env python3", P{"Script (#!/usr/bin/env python3)", ""}},
        {"hello", P{"Plain text (UTF-8)", "txt"}},
        {"", std::nullopt},
        {"\xff\xfe\x00", std::nullopt},
        // UTF-8 cut inside a character by the 64-byte read.
        {std::string(63, 'a') + "\xc3", std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(detect(bytes), expected) << bytes;
}

TEST(FileTypeDetector, ReportsWithWarningsAndAliases) {
    ScratchDir dir;
    // Eighteen bytes, two more than the report's Magic line shows, so the line's limit of 16 is
    // tested as well.
    const std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00", 18);
    const Path holiday = dir.write("holiday.jpg", png);
    FileTypeDetector tool;
    // The detected type comes from the contents, while UTI and MIME follow the extension, which is
    // why they still say JPEG for a PNG image.
    EXPECT_EQ(runTool(tool, {holiday}, "detect").text(),
              "holiday.jpg\n"
              "Detected   PNG image\n"
              "Warning    Extension says .jpg but contents look like .png\n"
              "UTI        image/jpeg\n"
              "MIME       image/jpeg\n"
              "Size       18 bytes (18 bytes)\n"
              "Magic      89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52");
    const std::string zip("PK\x03\x04rest", 8);
    // None of these may warn: .docx, .key and .apk files are zips inside, .TIF is another spelling
    // of the detected type in capitals, and a name without an extension claims nothing.
    for (const std::string name : {"a.docx", "b.key", "c.apk", "d.TIF", "e"}) {
        const Path p =
            dir.write(name, name == std::string("d.TIF") ? std::string("II*\0", 4) : zip);
        EXPECT_EQ(runTool(tool, {p}, "detect").text().find("Warning"), std::string::npos) << name;
    }
    // A .rar file is not built on zip, so the same bytes do warn here.
    EXPECT_NE(runTool(tool, {dir.write("f.rar", zip)}, "detect")
                  .text()
                  .find("Warning    Extension says .rar but contents look like .zip"),
              std::string::npos);
    // Markdown has no signature and is seen as plain text, which the report treats as a mismatch.
    EXPECT_NE(runTool(tool, {dir.write("notes.md", "# Title")}, "detect")
                  .text()
                  .find("contents look like .txt"),
              std::string::npos);
    const std::string empty = runTool(tool, {dir.write("empty.bin", "")}, "detect").text();
    // An empty file has no type to detect, which the report words as unknown, and its last line is
    // the bare label with no bytes after it.
    EXPECT_NE(empty.find("Detected   Unknown binary\n"), std::string::npos);
    EXPECT_EQ(empty.substr(empty.size() - 11), "Magic      ");
    std::filesystem::create_directory(dir / "folder");
    // A folder gets a two-line block of its own and is not read; the file after it is still
    // reported. The 26 characters reach to the end of the file's name.
    EXPECT_EQ(runTool(tool, {dir / "folder", holiday}, "detect").text().substr(0, 26),
              "folder\nFolder\n\nholiday.jpg");
}
