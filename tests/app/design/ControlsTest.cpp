// The design controls' looks and behaviour, and a screenshot of all of them in light and dark.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "AppTestSupport.hpp"
#include "app/design/Controls.hpp"

namespace quorvant::design {
namespace {

using quorvant::testing::ensureApp;
using Kind = ButtonStyle::Kind;

// Inside the design system, Qt's own class names still mean Qt's classes.
static_assert(std::is_same_v<QLabel, ::QLabel>);
// This holds as long as quorvant::design declares no QIcon of its own, because such a name would
// hide the global class for all code in the namespace.
static_assert(std::is_same_v<QIcon, ::QIcon>);

TEST(ControlNamesTest, QtClassesStayReachableByTheirNames) {
    ensureApp();
    QLabel label(QStringLiteral("plain Qt"));
    EXPECT_EQ(label.text(), QStringLiteral("plain Qt"));
    EXPECT_TRUE(QIcon().isNull());
    Label ours(QStringLiteral("ours"));
    // The cast is the real check: it compiles only while Label derives from QWidget. The address
    // of a local is never null, so the comparison itself always holds.
    EXPECT_NE(static_cast<QWidget*>(&ours), nullptr);
}

// QRgb is laid out as 0xAARRGGBB, so the mask drops the alpha byte and colours compare equal
// whatever their opacity. For example, 0xCC171717 becomes 0x171717.
QRgb opaque(const QColor& c) {
    return c.rgb() & 0xFFFFFF;
}

TEST(KeyNamesTest, ModifierSymbolsBecomeTheirNamesJoinedByPlus) {
    // Modifier symbols turn into words and the spaces between keys into plus signs. The arrow
    // U+21A9 is no modifier and stays as it is, both alone and after Ctrl. A single key gets no
    // plus.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl \u21E7 Space", "Ctrl+Shift+Space"},
        {"Ctrl \u232B", "Ctrl+Backspace"},
        {"\u2303 \u2325 S", "Ctrl+Alt+S"},
        {"Ctrl P", "Ctrl+P"},
        {"\u21A9", "\u21A9"},
        {"Ctrl \u21A9", "Ctrl+\u21A9"},
    };
    // Both sides go through fromUtf8 because the literals hold multi-byte characters. The input is
    // streamed so that a failure tells which row it came from.
    for (const auto& [symbols, names] : cases)
        EXPECT_EQ(keyNames(QString::fromUtf8(symbols)), QString::fromUtf8(names)) << symbols;
}

// The two flags of background() are pressed and then hovered. Primary shows its state through
// opacity (1.0 at rest, 0.9 hovered, 0.8 pressed), while secondary moves through opaque greys.
TEST(ButtonStyleTest, FillsByKindPressAndHover) {
    const auto L = Appearance::light;
    const QColor ink = Palette::color(Token::gray1000, L);
    // Pressed wins over hover.
    EXPECT_NEAR(ButtonStyle::background(Kind::primary, true, true, L).alphaF(), 0.8, 0.01);
    // Pressing changes the opacity and not the hue, so the colour is compared with its alpha
    // masked off.
    EXPECT_EQ(opaque(ButtonStyle::background(Kind::primary, true, true, L)), opaque(ink));
    EXPECT_NEAR(ButtonStyle::background(Kind::primary, false, true, L).alphaF(), 0.9, 0.01);
    // Here whole QColors are compared, alpha included, so a primary button at rest must be fully
    // opaque ink.
    EXPECT_EQ(ButtonStyle::background(Kind::primary, false, false, L), ink);
    EXPECT_EQ(ButtonStyle::background(Kind::secondary, true, false, L),
              Palette::color(Token::gray200, L));
    EXPECT_EQ(ButtonStyle::background(Kind::secondary, false, true, L),
              Palette::color(Token::gray100, L));
    EXPECT_EQ(ButtonStyle::background(Kind::secondary, false, false, L),
              Palette::color(Token::background100, L));
    EXPECT_EQ(ButtonStyle::background(Kind::ghost, false, true, L),
              Palette::color(Token::gray100, L));
    // A ghost button at rest paints nothing visible. Only alpha is checked, since the colour
    // channels of a fully transparent colour have no effect.
    EXPECT_EQ(ButtonStyle::background(Kind::ghost, false, false, L).alpha(), 0);
    // Primary is filled with ink, so its text takes the page background colour to stay readable.
    // Ghost has no fill at rest and writes in ink.
    EXPECT_EQ(ButtonStyle::foreground(Kind::primary, L), Palette::color(Token::background100, L));
    EXPECT_EQ(ButtonStyle::foreground(Kind::ghost, L), ink);
}

TEST(ButtonStyleTest, DisabledSecondaryKeepsItsOutlineAtHalfOpacity) {
    ensureApp();
    QImage img(80, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be filled before painting. White also
    // makes any darkening readable from a single channel.
    img.fill(Qt::white);
    QPainter p(&img);
    // The label is empty so that no glyph can cover the pixels read below. The rectangle equals
    // the image, which puts the outline on row 0.
    ButtonStyle::paint(p, QRectF(0, 0, 80, 32), Kind::secondary, QString(), false, false, false,
                       Appearance::light);
    // Painting has to be finished before the pixels are read back.
    p.end();
    // The 1 px outline at 8 % black, halved, still darkens the edge a little.
    const int edge = qRed(img.pixel(40, 0));
    // Half of 8 % is 4 % black, and 255 × 0.96 is about 245. The outline at full strength would
    // give about 235 and fail the lower bound, and a missing outline would give 255 and fail the
    // upper one.
    EXPECT_LT(edge, 255);
    EXPECT_GT(edge, 240);
    // The middle is a white fill at half opacity over white, so it must not change at all.
    EXPECT_EQ(qRed(img.pixel(40, 16)), 255);
}

TEST(ControlsTest, ProgressFractionPickerTitleAndIconFrame) {
    // With no known progress the bar shows a fixed 0.3. Known values are kept between 0.04 and
    // 1.0, so a bar at zero still has a visible piece.
    EXPECT_DOUBLE_EQ(Progress::fraction(std::nullopt), 0.3);
    EXPECT_DOUBLE_EQ(Progress::fraction(0.0), 0.04);
    EXPECT_DOUBLE_EQ(Progress::fraction(1.7), 1.0);
    EXPECT_DOUBLE_EQ(Progress::fraction(0.5), 0.5);
    // NaN fails every ordered comparison and can slip through a plain clamp. It has to land on the
    // lower end.
    EXPECT_DOUBLE_EQ(Progress::fraction(std::nan("")), 0.04);

    const std::vector<Picker::Option> options = {{"a", "Alpha"}, {"b", "Beta"}};
    EXPECT_EQ(Picker::currentTitle(options, "b"), QStringLiteral("Beta"));
    // An id that matches no option falls back to the first option's title, and an empty list gives
    // an empty string instead of reading a first element that isn't there.
    EXPECT_EQ(Picker::currentTitle(options, "zzz"), QStringLiteral("Alpha"));
    EXPECT_EQ(Picker::currentTitle({}, "a"), QString());

    // The checks above call static functions that need no application. Widgets do, so it must
    // exist from here on.
    ensureApp();
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* small = new Icon("checkmark", 9, &row);
    auto* big = new Icon("checkmark", 20, &row);
    layout->addWidget(small);
    layout->addWidget(big);
    // Showing the row activates its layout, which is what gives the icons their final sizes.
    row.show();
    // The frame stays 16 by 16 for a 9 and a 20 point symbol alike, so icons of different sizes
    // line up in a row.
    EXPECT_EQ(small->size(), QSize(16, 16));
    EXPECT_EQ(big->size(), QSize(16, 16));
}

TEST(ControlsTest, PickerMenuChecksOnlyTheSelectionAndChoosingSetsIt) {
    ensureApp();
    // The selection matches no option. The menu must then check nothing, although currentTitle()
    // would fall back to the first title.
    Picker picker({{"a", "Alpha"}, {"b", "Beta"}}, "zzz");
    QString chosen;
    picker.onSelectionChanged = [&chosen](const QString& id) { chosen = id; };
    // Without a parent widget nothing else deletes the menu, so the caller owns it.
    std::unique_ptr<QMenu> menu(picker.buildMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    for (QAction* a : menu->actions()) EXPECT_FALSE(a->isChecked());
    picker.setSelection("b");
    EXPECT_EQ(chosen, QStringLiteral("b"));
    // Check marks are read from a menu built after the change. The new menu is made before reset()
    // deletes the old one.
    menu.reset(picker.buildMenu(nullptr));
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
}

TEST(ControlsTest, ReadOnlyEditorIgnoresTypingAndPlaceholderGoesWithText) {
    ensureApp();
    TextEditor editor(QStringLiteral("Paste text here"), false);
    // Read-only stops the keyboard and not the program: setText() still has to work.
    editor.setText(QStringLiteral("fixed"));
    editor.show();
    editor.editor()->setFocus();
    QTest::keyClicks(editor.editor(), "typed");
    EXPECT_EQ(editor.text(), QStringLiteral("fixed"));

    TextEditor writable(QStringLiteral("Paste text here"), true);
    QString seen;
    writable.onTextChanged = [&seen](const QString& t) { seen = t; };
    writable.show();
    QTest::keyClicks(writable.editor(), "hi");
    // The callback gets the whole text each time, so the last report is "hi" and not just the last
    // key.
    EXPECT_EQ(seen, QStringLiteral("hi"));
    // The placeholder property survives typing. QPlainTextEdit merely stops drawing it once the
    // document has text.
    EXPECT_EQ(writable.editor()->placeholderText(), QStringLiteral("Paste text here"));

    Field secret(QStringLiteral("Password"), true, 200);
    EXPECT_EQ(secret.width(), 200);
    EXPECT_EQ(secret.height(), 32);
    EXPECT_EQ(secret.line()->echoMode(), QLineEdit::Password);
}

TEST(ControlsTest, ToggleFlipsAndReports) {
    ensureApp();
    Toggle toggle(false);
    bool last = false;
    toggle.onToggled = [&last](bool on) { last = on; };
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(last);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isOn());
}

// A surface in one appearance holding every control.
class Surface : public QWidget {
  public:
    // The appearance is forced on this widget and found by its children through their parents,
    // which lets a light and a dark column share one window.
    explicit Surface(Appearance a) { Palette::force(this, a); }

  protected:
    // The colour is resolved at each paint instead of being stored, so the fill follows the
    // appearance in force at that time.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::resolve(Token::background100, this));
    }
};

// The surface comes back without a parent, so the caller must place it in a layout or delete it.
// The widgets made here need no deleting, as the layouts hand them to the surface.
QWidget* galleryColumn(Appearance a) {
    auto* surface = new Surface(a);
    auto* col = new QVBoxLayout(surface);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addWidget(new BrandLogo(28));
    col->addWidget(new Label(QStringLiteral("Buttons")));
    // The row's layout starts with no parent. Its buttons become children of the surface when
    // addLayout() joins it to the column.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new Button(QStringLiteral("Run"), Kind::primary));
    buttons->addWidget(new Button(QStringLiteral("Copy"), Kind::secondary));
    buttons->addWidget(new Button(QStringLiteral("Clear"), Kind::ghost));
    auto* disabled = new Button(QStringLiteral("Disabled"), Kind::secondary);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    // The stretch takes the spare width, so the buttons keep their own size at the left.
    buttons->addStretch();
    col->addLayout(buttons);
    auto* hints = new QHBoxLayout;
    hints->addWidget(
        new KeyHint(QStringLiteral("Ctrl+Shift+Space"), QStringLiteral("Search tools")));
    hints->addWidget(new KeyHint(QStringLiteral("\u21B5"), QStringLiteral("Run")));
    hints->addStretch();
    col->addLayout(hints);
    col->addWidget(new Label(QStringLiteral("Fields")));
    col->addWidget(new Field(QStringLiteral("Search 143 tools"), false));
    auto* secret = new Field(QStringLiteral("Password"), true, 220);
    secret->setText(QStringLiteral("hunter2"));
    col->addWidget(secret);
    auto* empty = new TextEditor(QStringLiteral("Paste or type text"), true);
    empty->setFixedHeight(64);
    col->addWidget(empty);
    auto* filled = new TextEditor(QString(), false);
    filled->setText(QStringLiteral("The quick brown fox\njumps over 13 lazy dogs."));
    filled->setFixedHeight(64);
    col->addWidget(filled);
    col->addWidget(new Label(QStringLiteral("Choices")));
    auto* choices = new QHBoxLayout;
    choices->addWidget(new Toggle(true));
    choices->addWidget(new Toggle(false));
    choices->addWidget(new Picker({{"camel", "camelCase"}, {"snake", "snake_case"}}, "snake"));
    choices->addWidget(new Icon(QStringLiteral("magnifyingglass"), 14));
    choices->addWidget(new Icon(QStringLiteral("checkmark"), 12));
    choices->addStretch();
    col->addLayout(choices);
    col->addWidget(new Label(QStringLiteral("Progress")));
    // The three bars show nothing done, partly done and unknown progress. Progress::fraction()
    // gives 0.04 for the first and 0.3 for the last.
    col->addWidget(new Progress(0.0));
    col->addWidget(new Progress(0.62));
    col->addWidget(new Progress(std::nullopt));
    col->addStretch();
    return surface;
}

TEST(GalleryTest, ScreenshotOfEveryControlInLightAndDark) {
    ensureApp();
    QWidget gallery;
    auto* row = new QHBoxLayout(&gallery);
    // Without margins the columns reach the window's edges, which the corner checks at the end
    // depend on.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(galleryColumn(Appearance::light));
    row->addWidget(galleryColumn(Appearance::dark));
    gallery.resize(900, 560);
    refreshAppearance(&gallery);
    gallery.show();
    QCoreApplication::processEvents();
    QTest::qWait(200);  // lets the toggles' knobs settle
    // grab() renders the widget tree into a pixmap instead of reading the screen, so other windows
    // can't get into the picture.
    const QImage shot = gallery.grab().toImage();
    ASSERT_TRUE(shot.save(QUORVANT_GALLERY_PNG, "PNG"));
    // Corners show each column's background.
    EXPECT_EQ(opaque(shot.pixelColor(5, shot.height() - 5)), 0xFFFFFFu);
    // Five pixels in from the corner lies inside the column's 24 pixel margin, where no control
    // can cover the background.
    EXPECT_EQ(opaque(shot.pixelColor(shot.width() - 5, shot.height() - 5)), 0x0A0A0Au);
}

}  // namespace
}  // namespace quorvant::design
