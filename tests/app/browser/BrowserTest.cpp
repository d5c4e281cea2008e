// The browser router and its picker with their real widgets, offscreen: the installed browsers
// and the default handler of web links through the desktop database of a test folder (three
// stand-in browsers), links by rule, by pick and by key, remembered picks, and a second link
// replacing the first question.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>
#include <cstdio>

#include "AppTestSupport.hpp"
#include "BrowserTestSupport.hpp"
#include "app/KeyablePanel.hpp"
#include "app/browser/BrowserPicker.hpp"
#include "app/browser/BrowserRouter.hpp"
#include "app/design/Controls.hpp"
#include "platform/browsers/Browsers.hpp"

using namespace quorvant;
using namespace quorvant::app;
using quorvant::testing::DesktopHome;
using quorvant::testing::desktopHome;
using quorvant::testing::ScratchDir;
using quorvant::testing::settle;
using quorvant::testing::shot;
namespace fs = std::filesystem;

namespace {

// What `gio mime` says handles the type now.
std::string gioDefault(const char* type) {
    // Runs the command and cuts the answer out of its first line. Any failure, from a pipe that
    // won't open to a type without a default, gives an empty string, which no expected id equals.
    std::string out;
    FILE* pipe = ::popen((std::string("gio mime ") + type + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    // A line longer than the buffer arrives in pieces, which are joined again because each is
    // appended.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    // For a line ending in ": alpha.desktop", the result starts two characters after the colon and
    // stops at the first line break, giving "alpha.desktop". The lists that gio prints further
    // down are ignored.
    const auto colon = out.find(": ");
    const auto end = out.find('\n');
    // The prefix is the English wording, so under another language the check fails and the result
    // is empty.
    if (out.rfind("Default application", 0) != 0 || colon == std::string::npos) return {};
    return out.substr(colon + 2, end - colon - 2);
}

// A router over the test desktop, storing its rules in a folder of its own.
struct Routing {
    // The sinks capture this object, so it must stay where it was built. isOn reads the member on
    // every call, which lets a test flip r.on between two links; it says this->on because the
    // parameter has the same name.
    explicit Routing(bool on = true) : on(on) {
        desktopHome();
        quorvant::testing::ensureApp();
        router = std::make_unique<BrowserRouter>(
            RouterSinks{.browsers = [] { return browsers::installed("quorvant.desktop"); },
                        .launch = [](const std::string& id,
                                     const std::string& url) { return browsers::launch(id, url); },
                        .setDefault =
                            [](const std::string& id, const std::string& scheme) {
                                return browsers::setDefault(id, scheme);
                            },
                        .isOn = [this] { return this->on; },
                        .toast = [this](const QString& m) { toasts << m; },
                        .folder = store.path(),
                        .ownId = "quorvant.desktop"});
    }
    // A panel that exists but is hidden counts as not shown. Tests use this after a question was
    // answered, and panel() itself where no question may have been created at all.
    KeyablePanel* shown() const {
        KeyablePanel* panel = router->panel();
        return panel && panel->isVisible() ? panel : nullptr;
    }
    // Delivery takes time, so a link that should arrive gets up to 5000 ms. Checks that a link did
    // not arrive pass 0 and look at once.
    static bool received(const std::string& key, const char* url, int ms = 5000) {
        return desktopHome().received(key, url, ms);
    }
    // The key ("alpha" …) of a browser's desktop-entry id.
    static std::string keyOf(const std::string& id) { return id.substr(0, id.find('.')); }

    bool on;
    // Declared before the router and so destroyed after it: the folder outlives the router that
    // stores its rules there.
    ScratchDir store;
    QStringList toasts;
    std::unique_ptr<BrowserRouter> router;
};

}  // namespace

TEST(BrowserRouter, ListsTheDesktopsBrowsersWithoutItselfAndMovesTheDefaultBackAndForth) {
    Routing r;
    const auto list = r.router->browsers();
    ASSERT_EQ(list.size(), 3u);
    // A set, because the order in which the desktop lists its browsers is not part of this check.
    std::set<std::string> ids;
    for (const auto& b : list) {
        ids.insert(b.id);
        EXPECT_NE(b.id, "quorvant.desktop");
        EXPECT_EQ(b.icon, "web-browser");
        // " Browser" has 8 characters, space included. A name shorter than that would make substr
        // throw, as the start wraps round to a huge number.
        EXPECT_EQ(b.name.substr(b.name.size() - 8), " Browser") << b.name;
    }
    EXPECT_EQ(ids, (std::set<std::string>{"alpha.desktop", "beta.desktop", "gamma.desktop"}));

    r.router->makeDefault(true);
    EXPECT_EQ(gioDefault("x-scheme-handler/https"), "quorvant.desktop");
    EXPECT_EQ(gioDefault("x-scheme-handler/http"), "quorvant.desktop");
    // No Debian browser among them: the first listed gets web links back.
    r.router->makeDefault(false);
    EXPECT_EQ(gioDefault("x-scheme-handler/https"), list.front().id);
    EXPECT_EQ(gioDefault("x-scheme-handler/http"), list.front().id);
    // A toast appears when a change of default is refused, so none here means that all four
    // changes went through.
    EXPECT_TRUE(r.toasts.isEmpty()) << r.toasts.join(u'|').toStdString();
}

TEST(BrowserRouter, GivesTheRoleBackToDebiansBrowserAndSaysWhyItCouldNotChangeIt) {
    quorvant::testing::ensureApp();
    // Records each attempt as id and scheme, in order; like toasts, it is shared by the routers
    // made below.
    std::vector<std::pair<std::string, std::string>> set;
    QStringList toasts;
    // The router keeps these callbacks after make has returned, so the parameters installed and
    // fails are captured by value. The two lists belong to the test itself and can be captured by
    // reference.
    const auto make = [&](std::vector<browsers::Browser> installed, bool fails) {
        return std::make_unique<BrowserRouter>(RouterSinks{
            .browsers = [installed] { return installed; },
            .launch = {},
            .setDefault = [&, fails](const std::string& id,
                                     const std::string& scheme) -> std::optional<std::string> {
                // Recorded before the failure is decided, so refused attempts are in the list too.
                set.emplace_back(id, scheme);
                // A returned text means refusal and is what the user gets to read; nullopt means
                // success.
                if (fails) return "Refused for " + scheme + ".";
                return std::nullopt;
            },
            .isOn = {},
            .toast = [&](const QString& m) { toasts << m; },
            .folder = fs::path(::testing::TempDir()) / "router-default",
            .ownId = "quorvant.desktop"});
    };
    const browsers::Browser chromium{"chromium.desktop", "Chromium", "", ""};
    const browsers::Browser firefox{"firefox-esr.desktop", "Firefox ESR", "", ""};
    const browsers::Browser self{"quorvant.desktop", "Quorvant", "", ""};
    // Debian's browser is last in the list and is chosen all the same, so it is found by its id
    // and not by position. The program itself, though first, must not get the role back.
    make({self, chromium, firefox}, false)->makeDefault(false);
    EXPECT_EQ(set, (std::vector<std::pair<std::string, std::string>>{
                       {"firefox-esr.desktop", "http"}, {"firefox-esr.desktop", "https"}}));
    set.clear();
    // The program is the only browser, and it can't hand the links to itself.
    make({self}, false)->makeDefault(false);
    EXPECT_TRUE(set.empty()) << "with no browser nothing changes";
    // Refusing http does not stop the attempt for https: both are recorded and each gives its own
    // toast.
    make({chromium}, true)->makeDefault(true);
    EXPECT_EQ(set, (std::vector<std::pair<std::string, std::string>>{
                       {"quorvant.desktop", "http"}, {"quorvant.desktop", "https"}}));
    // The list was never cleared, so it also shows that the two earlier routers raised no toast.
    EXPECT_EQ(toasts, (QStringList{"Refused for http.", "Refused for https."}));
}

TEST(BrowserRouter, RuledLinksSkipTheQuestionAndTheSwitchDecidesTheRest) {
    Routing r;
    r.router->setRules({BrowserRule("example.org", "gamma.desktop"),
                        BrowserRule("gone.example", "uninstalled.desktop")});
    // A rule covers its host's subdomains: no panel.
    r.router->open(QStringLiteral("https://docs.example.org/a"));
    // Checked on the first link of this router, so a null pointer means that no question was ever
    // made.
    EXPECT_FALSE(r.router->panel());
    EXPECT_TRUE(r.received("gamma", "https://docs.example.org/a"));

    // A rule naming a browser that is gone is no rule: with the module on, the question.
    r.router->open(QStringLiteral("https://gone.example/x"));
    ASSERT_TRUE(r.shown());
    // Answers the question so that the next part starts without a visible panel; the link is
    // dropped.
    QTest::keyClick(r.router->picker(), Qt::Key_Escape);
    EXPECT_FALSE(r.shown());

    // With the module off, the first listed browser, without a question.
    r.on = false;
    // No rule covers this host, so it is the switch alone that decides between the question and
    // the first browser.
    r.router->open(QStringLiteral("http://plain.test/"));
    EXPECT_FALSE(r.shown());
    const std::string first = Routing::keyOf(r.router->browsers().front().id);
    EXPECT_TRUE(r.received(first, "http://plain.test/"));
}

TEST(BrowserPicker, NumberKeysPickEscapeDropsAndASecondLinkReplacesTheFirst) {
    Routing r;
    const auto list = r.router->browsers();
    // Capitals and a query are in the link on purpose: the title has to keep the host as written,
    // and the browser must get the link unchanged, though QUrl would give the host in lower case.
    r.router->open(QStringLiteral("https://News.Example.com/today?x=1"));
    KeyablePanel* panel = r.shown();
    ASSERT_TRUE(panel);
    BrowserPicker* picker = r.router->picker();
    EXPECT_EQ(picker->title(), QStringLiteral("News.Example.com"));
    ASSERT_EQ(picker->buttons().size(), 3u);
    // The buttons follow the router's order, which is what makes number key N mean list[N - 1]:
    // key 2 below picks list[1].
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(picker->buttons()[i]->browser(), list[i]);
    shot(panel, QStringLiteral("browser-picker"));

    // 4 is past the last browser: nothing happens.
    QTest::keyClick(picker, Qt::Key_4);
    EXPECT_TRUE(r.shown());
    QTest::keyClick(picker, Qt::Key_2);
    EXPECT_FALSE(r.shown());
    const std::string second = Routing::keyOf(list[1].id);
    EXPECT_TRUE(r.received(second, "https://News.Example.com/today?x=1"));
    EXPECT_TRUE(r.router->rules().empty()) << "the switch was off";

    // Two links at once: the second question replaces the first, whose link is dropped.
    r.router->open(QStringLiteral("https://first.test/"));
    // Used only for comparison after this, since the first panel may be gone once the second link
    // has replaced it.
    KeyablePanel* firstPanel = r.router->panel();
    r.router->open(QStringLiteral("https://second.test/"));
    settle();
    EXPECT_NE(r.router->panel(), firstPanel);
    EXPECT_EQ(r.router->picker()->title(), QStringLiteral("second.test"));
    QTest::keyClick(r.router->picker(), Qt::Key_1);
    const std::string firstKey = Routing::keyOf(list[0].id);
    // Waiting for the second link first gives a wrongly kept first link time to arrive too, so the
    // look without waiting below means something.
    EXPECT_TRUE(r.received(firstKey, "https://second.test/"));
    for (const char* key : DesktopHome::kKeys)
        EXPECT_FALSE(r.received(key, "https://first.test/", 0)) << key;

    // Escape and Cancel drop the link and leave the rules alone.
    r.router->setRules({BrowserRule("kept.test", list[0].id)});
    r.router->open(QStringLiteral("https://escape.test/"));
    QTest::keyClick(r.router->picker(), Qt::Key_Escape);
    EXPECT_FALSE(r.shown());
    r.router->open(QStringLiteral("https://cancel.test/"));
    QTest::mouseClick(r.router->picker()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(r.shown());
    // Neither removed nor added to: the count is still the one rule set above.
    EXPECT_EQ(r.router->rules().size(), 1u);
    for (const char* key : DesktopHome::kKeys) {
        EXPECT_FALSE(r.received(key, "https://escape.test/", 0)) << key;
        EXPECT_FALSE(r.received(key, "https://cancel.test/", 0)) << key;
    }
}

TEST(BrowserPicker, AlwaysOpenHereLeavesOneRuleForTheExactHostFirst) {
    // Rules whose host differs from the link's only in letter case are other rules: they stay,
    // and the new one, being first, wins.
    struct Case {
        // One link with the hosts of the rules before and after the pick; only the hosts and their
        // order are compared.
        const char* link;
        std::vector<const char*> hostsBefore;
        std::vector<const char*> hostsAfter;  // the new rule first
    };
    // In the second case four rules become three: both exact "docs.example.org" entries go, the
    // new one is put first, and "other.test" and "Docs.Example.org" keep their order. In the third
    // the link has the capitals, so the lower-case rule is the one that stays.
    const Case cases[] = {
        {"https://docs.example.org/a", {}, {"docs.example.org"}},
        {"https://docs.example.org/a",
         {"other.test", "docs.example.org", "Docs.Example.org", "docs.example.org"},
         {"docs.example.org", "other.test", "Docs.Example.org"}},
        {"https://Docs.Example.org/a",
         {"docs.example.org"},
         {"Docs.Example.org", "docs.example.org"}},
    };
    for (const Case& c : cases) {
        // A new Routing for each case has its own store, so rules remembered in one case can't
        // answer the link of the next.
        Routing r;
        const auto list = r.router->browsers();
        std::vector<BrowserRule> before;
        // This browser is not installed, so even a rule whose host matches does not route the link
        // and the question still opens.
        for (const char* host : c.hostsBefore) before.emplace_back(host, "nowhere.desktop");
        r.router->setRules(before);
        r.router->open(QString::fromUtf8(c.link));
        ASSERT_TRUE(r.shown()) << c.link;
        // Has to come before the number key, because the pick closes the question.
        r.router->picker()->rememberSwitch()->click();
        QTest::keyClick(r.router->picker(), Qt::Key_3);
        std::vector<std::string> hosts;
        for (const auto& rule : r.router->rules()) hosts.push_back(rule.host);
        EXPECT_EQ(hosts, std::vector<std::string>(c.hostsAfter.begin(), c.hostsAfter.end()))
            << c.link;
        // Key 3 stands for list[2], which is neither the old rules' browser nor the first listed,
        // so the new rule must have come from this pick.
        EXPECT_EQ(r.router->rules().front().bundleID, list[2].id);
        // Stored: a router reading the store afresh routes the host without asking.
        Routing again;
        // Takes the place of the router that Routing built and reads the folder of r instead. Its
        // isOn says true, so without a stored rule the link would raise the question.
        again.router = std::make_unique<BrowserRouter>(
            RouterSinks{.browsers = [] { return browsers::installed("quorvant.desktop"); },
                        .launch = [](const std::string& id,
                                     const std::string& url) { return browsers::launch(id, url); },
                        .setDefault = {},
                        .isOn = [] { return true; },
                        .toast = {},
                        .folder = r.store.path(),
                        .ownId = "quorvant.desktop"});
        again.router->open(QString::fromUtf8(c.link));
        EXPECT_FALSE(again.shown()) << c.link;
    }
}

TEST(BrowserPicker, NineBrowsersAtMostAndALinkWithoutAHostNamesThisSite) {
    quorvant::testing::ensureApp();
    std::vector<browsers::Browser> many;
    // Makes b1.desktop to b11.desktop, two more than the picker has room for.
    for (int i = 1; i <= 11; ++i) {
        const std::string n = std::to_string(i);
        many.push_back(
            {std::string("b").append(n).append(".desktop"), std::string("B").append(n), "", ""});
    }
    // No launch is given, as the checks below look only at the picker and the rules.
    BrowserRouter router(RouterSinks{.browsers = [many] { return many; },
                                     .launch = {},
                                     .setDefault = {},
                                     .isOn = [] { return true; },
                                     .toast = {},
                                     .folder = fs::path(::testing::TempDir()) / "router-nine",
                                     .ownId = "quorvant.desktop"});
    router.open(QStringLiteral("https://many.test/"));
    ASSERT_TRUE(router.picker());
    // Of 11 browsers the first question offers 9, as many as there are number keys from 1 to 9.
    EXPECT_EQ(router.picker()->buttons().size(), 9u);
    // Without "//" after the scheme the link has no host, so the title falls back to the link as a
    // whole.
    router.open(QStringLiteral("http:opaque"));
    EXPECT_EQ(router.picker()->title(), QStringLiteral("http:opaque"));
    bool saysThisSite = false;
    for (QLabel* l : router.picker()->findChildren<QLabel*>())
        saysThisSite = saysThisSite || l->text() == QStringLiteral("Always open this site here");
    EXPECT_TRUE(saysThisSite);
    // Remembering is switched on and a browser is picked, yet the rules stay empty: a rule is kept
    // by host, and this link has none.
    router.picker()->rememberSwitch()->click();
    QTest::keyClick(router.picker(), Qt::Key_1);
    EXPECT_TRUE(router.rules().empty()) << "no host, no rule";
}
