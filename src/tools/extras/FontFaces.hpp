// Font files read with FreeType (collections face by face) and HarfBuzz: the names, weight,
// glyph count, variation axes and feature types that the font tool reports.
#pragma once

#include <string>
#include <vector>

namespace quorvant::fontfaces {

// What the font tool reports of one face. Absent names are empty.
struct FaceInfo {
    std::string family, style, postscript, version, fullName, copyright, license;
    double weight = 0;  // −1 thin … 1 black
    long glyphs = 0;
    std::vector<std::string> axes;      // named variation axes, in the font's order
    std::vector<std::string> features;  // named feature types, in the font's order, once each
};

// The faces of a font file's bytes, in their order (several for a collection); none when the
// bytes are no font FreeType reads.
std::vector<FaceInfo> faces(const std::string& bytes);

// The weight trait for an OS/2 weight class, by the interface's table.
double weightTrait(int weightClass);

// The report lines of one face, labels padded to 11 characters.
std::string report(const FaceInfo& face);

}  // namespace quorvant::fontfaces
