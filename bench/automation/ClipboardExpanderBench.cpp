// The two costs a person feels in the background modules: the text expander's work per key
// event on the GUI thread (goal: at most 1 ms) and one search of a 1,000-entry clipboard history
// up to the panel's 60 rows (goal: at most 1 ms). Prints the mean and the worst of each.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/automation/Expander.hpp"
#include "app/clipboard/ClipboardModel.hpp"

using namespace quorvant;
using namespace quorvant::app;
using Clock = std::chrono::steady_clock;

namespace {

class NoBoard : public Pasteboard {
  public:
    std::int64_t changeCount() const override { return 0; }
    QStringList types() const override { return {}; }
    std::optional<QString> text() const override { return QStringLiteral("clip"); }
    void setText(const QString&) override {}
    PasteboardSnapshot snapshot() const override { return {}; }
    void restore(const PasteboardSnapshot&) override {}
};

void report(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    std::printf("%-44s mean %8.2f us   p99 %8.2f us   max %8.2f us   (%zu runs)\n", what,
                sum / static_cast<double>(us.size()), us[us.size() * 99 / 100], us.back(),
                us.size());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const auto folder =
        std::filesystem::temp_directory_path() / ("quorvant-bench-" + std::to_string(::getpid()));

    // Key events: ordinary prose with the built-in snippets and fifty of the user's own, one
    // of them completed now and then (its paste is scheduled, not run, on a clock that never
    // fires).
    std::vector<Snippet> snippets = Snippet::defaults();
    for (int i = 0; i < 50; ++i)
        snippets.emplace_back(";sig" + std::to_string(i),
                              "Kind regards, number " + std::to_string(i));
    Expander expander(ExpanderSinks{
        .board = std::make_shared<NoBoard>(),
        .makeTap = [](auto) -> std::shared_ptr<void> { return std::make_shared<int>(0); },
        .post = [](std::uint32_t, bool) {},
        .toast = [](const QString&) {},
        .x11 = [] { return true; },
        .scheduler = [](int, std::function<void()>) {},
        .now = {},
        .folder = folder});
    expander.setSnippets(snippets);
    expander.start();
    const std::string prose =
        "The quick brown fox jumps over the lazy dog; see ;sig7 and caf\u00e9 cr\u00e8me. ";
    std::vector<double> keys;
    for (int round = 0; round < 400; ++round) {
        for (char c : prose) {
            input::Event event;
            event.keysym = static_cast<unsigned char>(c);
            event.characters = std::string(1, c);
            const auto start = Clock::now();
            expander.handle(event);
            keys.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    report("expander, one key event", keys);

    // History search: 1,000 entries of mixed length, the queries a person types letter by letter.
    ClipboardStore store(std::nullopt, std::nullopt);
    for (int i = 0; i < 1000; ++i) {
        std::string text = "Entry " + std::to_string(i) + ": ";
        for (int w = 0; w < 5 + i % 40; ++w) text += (w % 3 ? "lorem ipsum " : "dolor sit amet ");
        if (i % 97 == 0) text += "https://example.org/invoice/" + std::to_string(i);
        store.add(text, std::string("Text Editor"));
    }
    ClipboardModel model(store);
    std::vector<double> searches;
    const char* queries[] = {"", "i", "in", "inv", "invo", "invoice", "lorem", "zzz", "entry 42"};
    for (int round = 0; round < 100; ++round) {
        for (const char* q : queries) {
            const auto start = Clock::now();
            model.setQuery(QString::fromUtf8(q));
            searches.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    report("history search, 1,000 entries, 60 rows", searches);
    std::filesystem::remove_all(folder);
    return 0;
}
