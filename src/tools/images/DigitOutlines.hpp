// Made by scripts/digit-outlines.py from the bold face of DejaVu Sans; do not edit.
//
// Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of
// Bitstream, Inc. DejaVu changes are in public domain.
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of the fonts accompanying this license ("Fonts") and associated
// documentation files (the "Font Software"), to reproduce and distribute the
// Font Software, including without limitation the rights to use, copy, merge,
// publish, distribute, and/or sell copies of the Font Software, and to permit
// persons to whom the Font Software is furnished to do so, subject to the
// following conditions:
//
// The above copyright and trademark notices and this permission notice shall
// be included in all copies of one or more of the Font Software typefaces.
//
// The Font Software may be modified, altered, or added to, and in particular
// the designs of glyphs or characters in the Fonts may be modified and
// additional glyphs or characters may be added to the Fonts, only if the fonts
// are renamed to names not containing either the words "Bitstream" or the word
// "Vera".
//
// This License becomes null and void to the extent applicable to Fonts or Font
// Software that has been modified and is distributed under the "Bitstream
// Vera" names.
//
// The Font Software may be sold as part of a larger software package but no
// copy of one or more of the Font Software typefaces may be sold by itself.
//
// THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS
// OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT,
// TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL BITSTREAM OR THE GNOME
// FOUNDATION BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, INCLUDING
// ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL DAMAGES,
// WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF
// THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE
// FONT SOFTWARE.
//
// Except as contained in this notice, the names of Gnome, the Gnome
// Foundation, and Bitstream Inc., shall not be used in advertising or
// otherwise to promote the sale, use or other dealings in this Font Software
// without prior written authorization from the Gnome Foundation or Bitstream
// Inc., respectively. For further information, contact: fonts at gnome dot
// org.
#pragma once

#include <cstdint>

namespace quorvant::digitoutlines {

// One step of an outline in font units, y up: 'M' starts a contour at (x, y), 'L' draws a line
// to it, 'Q' a quadratic curve through the control point (cx, cy); contours close themselves.
struct Step {
    char op;
    std::int16_t x, y, cx, cy;
};

struct Glyph {
    std::uint16_t advance;
    std::uint16_t first;  // index of its first step
    std::uint16_t count;
};

constexpr int kUnitsPerEm = 2048;
constexpr int kAscent = 1901;
constexpr int kDescent = 483;

constexpr Glyph kGlyphs[10] = {
    {1425, 0, 18},  {1425, 18, 12},  {1425, 30, 20}, {1425, 50, 30},  {1425, 80, 16},
    {1425, 96, 23}, {1425, 119, 27}, {1425, 146, 8}, {1425, 154, 35}, {1425, 189, 27},
};

constexpr Step kSteps[] = {
    {'M', 942, 748, 0, 0},        {'Q', 890, 1142, 942, 1028},   {'Q', 713, 1257, 837, 1257},
    {'Q', 536, 1142, 589, 1257},  {'Q', 483, 748, 483, 1028},    {'Q', 536, 349, 483, 465},
    {'Q', 713, 233, 589, 233},    {'Q', 889, 349, 836, 233},     {'Q', 942, 748, 942, 465},
    {'M', 1327, 745, 0, 0},       {'Q', 1167, 172, 1327, 374},   {'Q', 713, -29, 1007, -29},
    {'Q', 258, 172, 418, -29},    {'Q', 98, 745, 98, 374},       {'Q', 258, 1318, 98, 1117},
    {'Q', 713, 1520, 418, 1520},  {'Q', 1167, 1318, 1007, 1520}, {'Q', 1327, 745, 1327, 1117},
    {'M', 240, 266, 0, 0},        {'L', 580, 266, 0, 0},         {'L', 580, 1231, 0, 0},
    {'L', 231, 1159, 0, 0},       {'L', 231, 1421, 0, 0},        {'L', 578, 1493, 0, 0},
    {'L', 944, 1493, 0, 0},       {'L', 944, 266, 0, 0},         {'L', 1284, 266, 0, 0},
    {'L', 1284, 0, 0, 0},         {'L', 240, 0, 0, 0},           {'L', 240, 266, 0, 0},
    {'M', 590, 283, 0, 0},        {'L', 1247, 283, 0, 0},        {'L', 1247, 0, 0, 0},
    {'L', 162, 0, 0, 0},          {'L', 162, 283, 0, 0},         {'L', 707, 764, 0, 0},
    {'Q', 815, 893, 780, 830},    {'Q', 850, 1024, 850, 956},    {'Q', 780, 1193, 850, 1129},
    {'Q', 592, 1257, 709, 1257},  {'Q', 395, 1218, 502, 1257},   {'Q', 166, 1104, 288, 1180},
    {'L', 166, 1432, 0, 0},       {'Q', 423, 1498, 296, 1475},   {'Q', 672, 1520, 550, 1520},
    {'Q', 1088, 1402, 940, 1520}, {'Q', 1237, 1073, 1237, 1284}, {'Q', 1174, 846, 1237, 951},
    {'Q', 909, 563, 1111, 740},   {'L', 590, 283, 0, 0},         {'M', 954, 805, 0, 0},
    {'Q', 1184, 670, 1105, 766},  {'Q', 1262, 424, 1262, 573},   {'Q', 1092, 86, 1262, 202},
    {'Q', 596, -29, 922, -29},    {'Q', 366, -10, 481, -29},     {'Q', 137, 45, 250, 8},
    {'L', 137, 342, 0, 0},        {'Q', 352, 260, 245, 288},     {'Q', 561, 233, 458, 233},
    {'Q', 796, 286, 714, 233},    {'Q', 877, 438, 877, 339},     {'Q', 794, 592, 877, 540},
    {'Q', 547, 645, 710, 645},    {'L', 393, 645, 0, 0},         {'L', 393, 893, 0, 0},
    {'L', 555, 893, 0, 0},        {'Q', 771, 938, 700, 893},     {'Q', 842, 1077, 842, 984},
    {'Q', 773, 1210, 842, 1163},  {'Q', 578, 1257, 704, 1257},   {'Q', 390, 1236, 485, 1257},
    {'Q', 201, 1174, 295, 1215},  {'L', 201, 1456, 0, 0},        {'Q', 427, 1504, 315, 1488},
    {'Q', 647, 1520, 539, 1520},  {'Q', 1082, 1424, 938, 1520},  {'Q', 1227, 1137, 1227, 1329},
    {'Q', 1158, 922, 1227, 1006}, {'Q', 954, 805, 1089, 839},    {'M', 754, 1176, 0, 0},
    {'L', 332, 551, 0, 0},        {'L', 754, 551, 0, 0},         {'L', 754, 1176, 0, 0},
    {'M', 690, 1493, 0, 0},       {'L', 1118, 1493, 0, 0},       {'L', 1118, 551, 0, 0},
    {'L', 1331, 551, 0, 0},       {'L', 1331, 272, 0, 0},        {'L', 1118, 272, 0, 0},
    {'L', 1118, 0, 0, 0},         {'L', 754, 0, 0, 0},           {'L', 754, 272, 0, 0},
    {'L', 92, 272, 0, 0},         {'L', 92, 602, 0, 0},          {'L', 690, 1493, 0, 0},
    {'M', 217, 1493, 0, 0},       {'L', 1174, 1493, 0, 0},       {'L', 1174, 1210, 0, 0},
    {'L', 524, 1210, 0, 0},       {'L', 524, 979, 0, 0},         {'Q', 612, 998, 568, 991},
    {'Q', 705, 1004, 657, 1004},  {'Q', 1130, 868, 978, 1004},   {'Q', 1282, 487, 1282, 731},
    {'Q', 1116, 108, 1282, 245},  {'Q', 657, -29, 951, -29},     {'Q', 406, -4, 530, -29},
    {'Q', 158, 70, 281, 20},      {'L', 158, 373, 0, 0},         {'Q', 390, 268, 280, 303},
    {'Q', 596, 233, 499, 233},    {'Q', 816, 302, 736, 233},     {'Q', 897, 487, 897, 370},
    {'Q', 816, 673, 897, 605},    {'Q', 596, 741, 736, 741},     {'Q', 419, 720, 513, 741},
    {'Q', 217, 653, 325, 698},    {'L', 217, 1493, 0, 0},        {'M', 741, 737, 0, 0},
    {'Q', 590, 672, 640, 737},    {'Q', 539, 475, 539, 606},     {'Q', 590, 278, 539, 344},
    {'Q', 741, 213, 640, 213},    {'Q', 894, 278, 843, 213},     {'Q', 944, 475, 944, 344},
    {'Q', 894, 672, 944, 606},    {'Q', 741, 737, 843, 737},     {'M', 1217, 1454, 0, 0},
    {'L', 1217, 1178, 0, 0},      {'Q', 1038, 1244, 1122, 1223}, {'Q', 874, 1266, 954, 1266},
    {'Q', 606, 1170, 702, 1266},  {'Q', 494, 887, 510, 1075},    {'Q', 637, 960, 560, 936},
    {'Q', 805, 985, 714, 985},    {'Q', 1174, 851, 1034, 985},   {'Q', 1315, 500, 1315, 717},
    {'Q', 1158, 116, 1315, 260},  {'Q', 737, -29, 1001, -29},    {'Q', 286, 168, 446, -29},
    {'Q', 127, 725, 127, 364},    {'Q', 314, 1306, 127, 1095},   {'Q', 825, 1518, 500, 1518},
    {'Q', 1025, 1502, 928, 1518}, {'Q', 1217, 1454, 1122, 1486}, {'M', 137, 1493, 0, 0},
    {'L', 1262, 1493, 0, 0},      {'L', 1262, 1276, 0, 0},       {'L', 680, 0, 0, 0},
    {'L', 305, 0, 0, 0},          {'L', 856, 1210, 0, 0},        {'L', 137, 1210, 0, 0},
    {'L', 137, 1493, 0, 0},       {'M', 713, 668, 0, 0},         {'Q', 547, 609, 605, 668},
    {'Q', 489, 440, 489, 550},    {'Q', 547, 272, 489, 330},     {'Q', 713, 213, 605, 213},
    {'Q', 877, 272, 820, 213},    {'Q', 934, 440, 934, 330},     {'Q', 877, 610, 934, 551},
    {'Q', 713, 668, 820, 668},    {'M', 432, 795, 0, 0},         {'Q', 227, 921, 296, 836},
    {'Q', 158, 1133, 158, 1006},  {'Q', 299, 1421, 158, 1322},   {'Q', 713, 1520, 440, 1520},
    {'Q', 1125, 1422, 984, 1520}, {'Q', 1266, 1133, 1266, 1323}, {'Q', 1196, 921, 1266, 1006},
    {'Q', 991, 795, 1127, 836},   {'Q', 1220, 658, 1143, 753},   {'Q', 1298, 420, 1298, 564},
    {'Q', 1150, 84, 1298, 198},   {'Q', 713, -29, 1003, -29},    {'Q', 274, 84, 422, -29},
    {'Q', 125, 420, 125, 198},    {'Q', 202, 658, 125, 564},     {'Q', 432, 795, 280, 753},
    {'M', 522, 1094, 0, 0},       {'Q', 572, 957, 522, 1005},    {'Q', 713, 909, 621, 909},
    {'Q', 852, 957, 803, 909},    {'Q', 901, 1094, 901, 1005},   {'Q', 852, 1230, 901, 1183},
    {'Q', 713, 1278, 803, 1278},  {'Q', 572, 1230, 621, 1278},   {'Q', 522, 1094, 522, 1182},
    {'M', 205, 33, 0, 0},         {'L', 205, 309, 0, 0},         {'Q', 381, 244, 297, 266},
    {'Q', 547, 223, 465, 223},    {'Q', 815, 318, 719, 223},     {'Q', 928, 602, 911, 414},
    {'Q', 783, 527, 860, 552},    {'Q', 616, 502, 706, 502},     {'Q', 246, 636, 387, 502},
    {'Q', 106, 987, 106, 769},    {'Q', 262, 1373, 106, 1228},   {'Q', 682, 1518, 419, 1518},
    {'Q', 1134, 1321, 974, 1518}, {'Q', 1294, 764, 1294, 1124},  {'Q', 1107, 182, 1294, 394},
    {'Q', 594, -29, 920, -29},    {'Q', 393, -14, 489, -29},     {'Q', 205, 33, 297, 2},
    {'M', 680, 752, 0, 0},        {'Q', 832, 818, 781, 752},     {'Q', 883, 1014, 883, 883},
    {'Q', 832, 1210, 883, 1144},  {'Q', 680, 1276, 781, 1276},   {'Q', 528, 1210, 579, 1276},
    {'Q', 477, 1014, 477, 1144},  {'Q', 528, 818, 477, 883},     {'Q', 680, 752, 579, 752},
};

}  // namespace quorvant::digitoutlines
