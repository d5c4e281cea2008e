// Stand-ins for the palette's clipboard, clock and catalogue, and small tools made for tests.
#pragma once

#include <QString>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <vector>

#include "ManualClock.hpp"
#include "app/palette/PaletteModel.hpp"

namespace quorvant::testing {

// Keeps clipboard contents in memory. The three write methods each add one to writes, while set()
// leaves the count alone, so a test can prepare contents first and then count only what was
// written afterwards.
class FakeClipboard : public app::PaletteClipboard {
  public:
    std::vector<Path> files() const override { return files_; }
    QString text() const override { return text_; }
    // Text replaces files: after this call files() is empty. The last image stays in place.
    void writeText(const app::ClipboardText& t) override {
        text_ = t.text;
        files_.clear();
        ++writes;
    }
    // Leaves text_ and files_ untouched, so text() still returns what was there before the image.
    void writeImage(const std::vector<std::uint8_t>& png) override {
        image = png;
        ++writes;
    }
    void writeFiles(const std::vector<Path>& f) override {
        files_ = f;
        ++writes;
    }
    // Replaces both parts at once; leaving out the second argument empties the files.
    void set(QString t, std::vector<Path> f = {}) {
        text_ = std::move(t);
        files_ = std::move(f);
    }
    std::vector<std::uint8_t> image;
    int writes = 0;

  private:
    QString text_;
    std::vector<Path> files_;
};

// A text tool that answers from a function, so each test states what it does.
class FuncTool : public TextTool {
  public:
    // The id doubles as the title, and the single mode "go" gives the tool one command in
    // catalogOf.
    FuncTool(std::string id, std::function<std::string(const std::string&)> f)
        : TextTool(ToolDeclaration{.id = id,
                                   .title = id,
                                   .category = ToolCategory::text,
                                   .modes = {{"go", "Go"}},
                                   .inputKind = InputKind::text()}),
          f_(std::move(f)) {}
    std::string run(const std::string& text, const std::string&, const Params&) const override {
        return f_(text);
    }

  private:
    std::function<std::string(const std::string&)> f_;
};

// A tool that takes image files and answers with their count.
class ImageFilesTool : public Tool {
  public:
    ImageFilesTool(std::string id, bool multiple)
        : Tool(ToolDeclaration{.id = id,
                               .title = id,
                               .category = ToolCategory::images,
                               .modes = {{"go", "Go"}},
                               .inputKind = InputKind::files({FileType::image()}, multiple)}) {}
    // Counts the paths without opening them, so two inputs give "2 files" even if neither exists.
    ToolResult perform(const ToolInput& input, const std::string&, const Params&,
                       const ToolContext&) const override {
        return ToolResult::makeText(std::to_string(input.files().size()) + " files");
    }
};

// The catalogue of the given tools, searched by plain substring of the title in their order.
inline app::PaletteCatalog catalogOf(std::vector<const Tool*> tools) {
    // The search and commands closures share this list, which keeps it alive after catalogOf
    // returns. The tools are held as bare pointers and must outlive the catalogue.
    auto commands = std::make_shared<std::vector<Command>>();
    for (const Tool* t : tools)
        for (const auto& m : t->modes()) commands->push_back(Command{t, m});
    app::PaletteCatalog c;
    c.search = [commands](std::string_view q, std::size_t limit) {
        std::vector<Command> out;
        for (const auto& cmd : *commands) {
            // Checked before adding: a limit of 2 with three matches returns the first two, and a
            // limit of 0 returns none.
            if (out.size() == limit) break;
            // Case matters, and an empty query matches every command.
            if (cmd.tool->id().find(std::string(q)) != std::string::npos) out.push_back(cmd);
        }
        return out;
    };
    c.accepting = [tools](const std::vector<Path>& files) {
        std::vector<const Tool*> out;
        // Each tool appears at most once, however many modes it has. An empty file list passes
        // all_of, so it returns every tool.
        for (const Tool* t : tools)
            if (std::all_of(files.begin(), files.end(),
                            [t](const Path& f) { return t->accepts(f); }))
                out.push_back(t);
        return out;
    };
    c.commands = [commands] { return *commands; };
    return c;
}

}  // namespace quorvant::testing
