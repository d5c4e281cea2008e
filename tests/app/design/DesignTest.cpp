// Colour tokens and appearance, the shipped typeface and symbols, and the build label.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <ios>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/BuildInfo.hpp"
#include "app/design/Brand.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::design {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScratchDir;

// Alpha is masked off, so the translucent border can be compared by its base colour like the other
// tokens.
QRgb rgb(Token t, Appearance a) {
    return Palette::color(t, a).rgb() & 0xFFFFFF;
}

TEST(PaletteTest, TokensHaveTheirLightAndDarkValues) {
    struct Case {
        Token token;
        QRgb light, dark;
    } cases[] = {
        {Token::background100, 0xFFFFFF, 0x0A0A0A}, {Token::background200, 0xFAFAFA, 0x000000},
        {Token::surface, 0xFFFFFF, 0x111111},       {Token::gray100, 0xF2F2F2, 0x1A1A1A},
        {Token::gray200, 0xEBEBEB, 0x1F1F1F},       {Token::gray300, 0xE6E6E6, 0x292929},
        {Token::gray500, 0xC9C9C9, 0x454545},       {Token::gray700, 0x8F8F8F, 0x8F8F8F},
        {Token::gray900, 0x666666, 0xA1A1A1},       {Token::gray1000, 0x171717, 0xEDEDED},
        {Token::border, 0x000000, 0xFFFFFF},        {Token::blue, 0x0070F3, 0x3291FF},
        {Token::red, 0xE5484D, 0xFF6166},           {Token::green, 0x16A34A, 0x3ECF8E},
        {Token::amber, 0xD97706, 0xF5A524},
    };
    // The token's number is streamed because rows are otherwise indistinguishable in a failure
    // message.
    for (const auto& c : cases) {
        EXPECT_EQ(rgb(c.token, Appearance::light), c.light) << static_cast<int>(c.token);
        EXPECT_EQ(rgb(c.token, Appearance::dark), c.dark) << static_cast<int>(c.token);
        // Border is the one translucent token in the table. It is left out here and its two
        // opacities are checked after the loop.
        if (c.token != Token::border) {
            EXPECT_EQ(Palette::color(c.token, Appearance::light).alphaF(), 1.0f);
            EXPECT_EQ(Palette::color(c.token, Appearance::dark).alphaF(), 1.0f);
        }
    }
    // The tolerance leaves room for alpha rounded to 8 bits: 20/255 is 0.0784 and 36/255 is
    // 0.1412.
    EXPECT_NEAR(Palette::color(Token::border, Appearance::light).alphaF(), 0.08, 0.002);
    EXPECT_NEAR(Palette::color(Token::border, Appearance::dark).alphaF(), 0.14, 0.002);
}

TEST(PaletteTest, ForcedAppearanceReachesChildrenAndUnknownNamesFollowTheApp) {
    ensureApp();
    // The current appearance is shared by the whole process, so the test sets the value it starts
    // from and puts light back at its end for the tests that follow.
    Palette::setCurrent(Appearance::light);
    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_EQ(rgb(Token::gray1000, Appearance::light),
              Palette::resolve(Token::gray1000, child).rgb() & 0xFFFFFF);
    // Forcing is done on the root while the child is asked, so the lookup has to climb the
    // parents. It also has to beat the application's light.
    Palette::force(&root, Appearance::dark);
    EXPECT_EQ(Palette::resolve(Token::gray1000, child).rgb() & 0xFFFFFF, 0xEDEDEDu);
    // Overwriting the property undoes the forced dark. An unrecognised name counts as no choice,
    // so the child falls back to the application's appearance.
    root.setProperty("quorvantAppearance", "sepia");
    EXPECT_EQ(Palette::appearanceOf(child), Appearance::light);
    Palette::setCurrent(Appearance::dark);
    // Light alone could have been a fixed default. Switching the application to dark shows that
    // the child really follows it.
    EXPECT_EQ(Palette::appearanceOf(child), Appearance::dark);
    Palette::setCurrent(Appearance::light);
}

TEST(ColorSchemeTest, PortalPreferenceThenPaletteLightness) {
    // QPalette derives its other colours from this one button colour, which is enough to make a
    // light and a dark palette.
    QPalette light(QColor(0xF0, 0xF0, 0xF0));
    QPalette dark(QColor(0x20, 0x20, 0x20));
    // Here the portal's answer and the palette disagree on purpose: 1 means dark and 2 means
    // light, and both win over the palette.
    EXPECT_EQ(ColorScheme::decide(1u, light), Appearance::dark);
    EXPECT_EQ(ColorScheme::decide(2u, dark), Appearance::light);
    // 0 states no preference, so the palette's lightness decides. A missing answer and an unknown
    // number such as 7 are treated in the same way.
    EXPECT_EQ(ColorScheme::decide(0u, dark), Appearance::dark);
    EXPECT_EQ(ColorScheme::decide(0u, light), Appearance::light);
    EXPECT_EQ(ColorScheme::decide(std::nullopt, dark), Appearance::dark);
    EXPECT_EQ(ColorScheme::decide(7u, light), Appearance::light);
}

TEST(TypefaceTest, OnlyAFolderWithAllThreeFilesIsUsed) {
    ScratchDir dir;
    const auto partial = dir.path() / "partial";
    const auto full = dir.path() / "full";
    const auto other = dir.path() / "other";
    // The first folder lacks the semi-bold face. Files are looked for by name here, so they need
    // not be real fonts.
    dir.write("partial/Geist-Regular.ttf");
    dir.write("partial/Geist-Medium.ttf");
    for (const char* n : {"Geist-Regular.ttf", "Geist-Medium.ttf", "Geist-SemiBold.ttf"}) {
        dir.write(std::string("full/") + n);
        dir.write(std::string("other/") + n);
    }
    // Folders are tried in the order given and the first complete one is used whole. The partial
    // folder is passed over and its two files are not mixed with those of another.
    auto files = Typeface::fontFiles({partial, full, other});
    ASSERT_EQ(files.size(), 3u);
    // The result has a fixed order: regular, medium, semi-bold.
    EXPECT_EQ(files[0], full / "Geist-Regular.ttf");
    EXPECT_EQ(files[2], full / "Geist-SemiBold.ttf");
    // With the two complete folders swapped the other one wins, so it is the order of the list
    // that decides and not the name.
    EXPECT_EQ(Typeface::fontFiles({other, full})[1], other / "Geist-Medium.ttf");
    // A folder that doesn't exist is passed over like an incomplete one, and with no complete
    // folder the list is empty.
    EXPECT_TRUE(Typeface::fontFiles({partial, dir.path() / "missing"}).empty());
}

TEST(TypefaceTest, ShippedFacesAreRegisteredAndChosenByWeight) {
    ensureApp();  // registers the fonts
    for (Face face : {Face::regular, Face::medium, Face::semiBold}) {
        // QFontInfo describes the font that was actually matched, whereas QFont repeats what was
        // asked for. If registration had failed, another family would show up here.
        QFontInfo info(Typeface::font(face, 13));
        EXPECT_EQ(info.family(), QStringLiteral("Geist"));
        EXPECT_EQ(info.pixelSize(), 13);
    }
    // The weight is read from the matched font too, so a semi-bold request answered with the
    // regular face would fail.
    EXPECT_EQ(QFontInfo(Typeface::font(Face::semiBold, 20)).weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(Typeface::font(Face::medium, 11)).weight(), QFont::Medium);
}

// Characters the shipped faces lack come from a font the system has for them (fontconfig's
// fallback): the shrug snippet's katakana shows as itself, not as a missing-glyph box.
TEST(TypefaceTest, CharactersTheShippedFacesLackComeFromAFontThatHasThem) {
    quorvant::testing::ensureApp();
    // The shrug's arm and katakana, an accented letter and a Chinese one.
    for (const char32_t c : {U'\u00AF', U'\u30C4', U'\u00E9', U'\u4E2D'}) {
        // One code point is laid out at a time, so the glyph runs belong to that character alone.
        QTextLayout layout(QString::fromUcs4(&c, 1), Typeface::font(Face::regular, 13));
        // A text layout has no glyphs until a line has been created between beginLayout() and
        // endLayout().
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Each run carries the raw font chosen after fallback, which may differ from the font the
        // layout was given.
        const auto runs = layout.glyphRuns();
        // Without this check an empty list would skip the loop and pass with nothing examined.
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs)
            EXPECT_TRUE(run.rawFont().supportsCharacter(c))
                << "U+" << std::hex << static_cast<unsigned>(c) << " drawn with "
                << run.rawFont().familyName().toStdString();
    }
}

TEST(SymbolsTest, EveryNameDrawsInTheAskedColour) {
    ensureApp();
    for (const char* name :
         {"square.grid.2x2", "checkmark", "chevron.up.chevron.down", "magnifyingglass"}) {
        const QPixmap pm = Symbols::render(name, QColor(0xE5, 0x48, 0x4D), 48);
        ASSERT_FALSE(pm.isNull()) << name;
        const QImage img = pm.toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Pixels on antialiased edges are partly transparent, and their colour suffers
                // from rounding when alpha is divided out again. Only nearly opaque pixels, 250
                // and up, are judged.
                if (c.alpha() < 250) continue;
                ++inked;
                EXPECT_NEAR(c.red(), 0xE5, 2) << name;
                EXPECT_NEAR(c.green(), 0x48, 2) << name;
                EXPECT_NEAR(c.blue(), 0x4D, 2) << name;
            }
        }
        // A blank image would pass the colour checks because none would run, so a few solid pixels
        // are required.
        EXPECT_GT(inked, 4) << name;
    }
    // An unknown name gives a null pixmap, which the category test below relies on to notice a
    // missing symbol.
    EXPECT_TRUE(Symbols::render("no.such.symbol", Qt::black, 16).isNull());
    EXPECT_TRUE(Symbols::fileFor("checkmark") == "check.svg");
}

// The palette draws each command's category symbol; a name missing from the table would leave the
// row without its icon.
TEST(SymbolsTest, EveryCategoryHasASymbol) {
    ensureApp();
    // Going through allCategories() means that a category added there is checked without a change
    // here.
    for (ToolCategory category : allCategories()) {
        const std::string name(categorySymbol(category));
        EXPECT_FALSE(Symbols::render(name, Qt::black, 13).isNull()) << name;
    }
}

TEST(BrandTest, WithoutImagesTheStatusImageIsNothing) {
    ensureApp();
    // Both are optionals. With no brand images to load they must be empty, so callers have to
    // check before using them.
    EXPECT_FALSE(Brand::mark().has_value());
    EXPECT_FALSE(Brand::statusImage().has_value());
    QImage square(4, 4, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    // One opaque pixel in a transparent square is enough to show both halves of tinting: its
    // colour is replaced outright, and transparent pixels stay transparent.
    square.setPixelColor(1, 1, QColor(10, 20, 30, 255));
    const QImage t = Brand::tinted(square, QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(t.pixelColor(1, 1).rgb() & 0xFFFFFF, 0xEDEDEDu);
    EXPECT_EQ(t.pixelColor(0, 0).alpha(), 0);
}

TEST(BuildInfoTest, LabelAndVersion) {
    using app::BuildInfo;
    // The test program is built without a release version, so it reports the stand-by name.
    EXPECT_EQ(BuildInfo::version(), "dev");
    // The arguments are the kind of build, whether it runs translated, and the processor's name.
    // With no kind given, translation alone changes the label.
    EXPECT_EQ(BuildInfo::label(std::nullopt, false, "Intel"), "Intel");
    EXPECT_EQ(BuildInfo::label(std::nullopt, true, "Intel"), "Intel build \u00B7 Rosetta");
    EXPECT_EQ(BuildInfo::label(std::string("universal"), false, "ARM"),
              "Universal \u00B7 running ARM");
    // For a universal build the translated flag makes no difference: the label just names what it
    // is running as.
    EXPECT_EQ(BuildInfo::label(std::string("universal"), true, "Intel"),
              "Universal \u00B7 running Intel");
    // An unrecognised kind of build is treated as none at all.
    EXPECT_EQ(BuildInfo::label(std::string("fat"), false, "Intel"), "Intel");
    // The machine's architecture as Linux names it, whoever made the processor.
#if defined(__x86_64__)
    EXPECT_EQ(BuildInfo::label(), "x86-64");
#elif defined(__aarch64__)
    EXPECT_EQ(BuildInfo::label(), "ARM64");
#endif
}

}  // namespace
}  // namespace quorvant::design
