// The live preview's runner: one run after a burst of changes, only the latest request
// publishing, and previews written only into a private folder of this user that no planted link
// can redirect.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppTestSupport.hpp"
#include "FileToolSupport.hpp"
#include "ToolPageTestSupport.hpp"
#include "app/RunThread.hpp"
#include "app/toolpage/PreviewFolder.hpp"
#include "app/toolpage/PreviewRunner.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;
namespace fs = std::filesystem;
using K = PreviewRunner::State::Kind;

// Sets an environment variable (or removes it) for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

struct stat lstatOf(const Path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

std::vector<Path> entries(const Path& folder) {
    std::vector<Path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
}

struct PreviewFixture {
    PreviewFixture() {
        ensureApp();
        ::chmod(runtime.path().c_str(), 0700);
    }
    ~PreviewFixture() { tool.gate.allow(); }
    bool settle() {
        clock.fire();
        return waitUntil([&] { return runner->state().kind != K::working; });
    }
    ScratchDir runtime;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    ScratchDir files;
    ManualClock clock;
    QuarterTool tool{"imgresize"};
    std::unique_ptr<PreviewRunner> runner = std::make_unique<PreviewRunner>(clock.scheduler());
};

TEST(PreviewRunner, ABurstOfChangesRunsTheToolOnceAndOnlyTheLatestPublishes) {
    PreviewFixture f;
    const Path photo = f.files.write("photo.png", std::string(800, 'p'));
    EXPECT_EQ(f.runner->state().kind, K::idle);
    for (int percent : {10, 20, 50}) {
        Params params;
        params.set("percent", std::to_string(percent));
        f.runner->update(f.tool, photo, "quarter", params);
        EXPECT_EQ(f.runner->state().kind, K::working);
    }
    ASSERT_EQ(f.clock.pending.size(), 3u);
    EXPECT_EQ(f.clock.pending.back().first, 300);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.tool.gate.started(), 1);
    ASSERT_EQ(f.runner->state().kind, K::ready);
    EXPECT_EQ(fs::file_size(f.runner->state().file), 400u);  // the last request's 50 %
    EXPECT_EQ(f.runner->state().file.parent_path().parent_path(), f.runner->root());
    // A request without a file goes idle at once, and a pending one is abandoned.
    f.runner->update(f.tool, photo, "quarter", Params{});
    f.runner->update(f.tool, std::nullopt, "quarter", Params{});
    EXPECT_EQ(f.runner->state().kind, K::idle);
    f.clock.fire();
    EXPECT_EQ(f.tool.gate.started(), 1);
    EXPECT_EQ(f.runner->state().kind, K::idle);
}

TEST(PreviewRunner, AnAbandonedCallNeverShowsAndFailuresCarryTheMessage) {
    PreviewFixture f;
    const Path photo = f.files.write("photo.png", "pppp");
    const Path broken = f.files.write("failing.png", "x");
    f.tool.gate.restart(0);
    f.runner->update(f.tool, photo, "quarter", Params{});
    f.clock.fire();
    ASSERT_TRUE(waitUntil([&] { return f.tool.gate.started() == 1; }));
    f.runner->update(f.tool, broken, "quarter", Params{});
    EXPECT_EQ(f.runner->state().kind, K::working);
    f.tool.gate.release(0);
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.runner->state().kind, K::working);
    f.tool.gate.allow();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.runner->state(),
              (PreviewRunner::State{K::failed, {}, "failing.png: This file is damaged."}));
}

TEST(PreviewRunner, PreviewsGoIntoAPrivateFolderAndOnlyTheLatestStays) {
    PreviewFixture f;
    const Path photo = f.files.write("photo.png", "pppp");
    EXPECT_EQ(f.runner->root(), f.runtime / "quorvant" / "quorvant-preview");
    f.runner->update(f.tool, photo, "quarter", Params{});
    ASSERT_TRUE(f.settle());
    const Path first = f.runner->state().file.parent_path();
    EXPECT_EQ(first.filename().string().size(), 36u);
    f.runner->update(f.tool, photo, "quarter", Params{});
    ASSERT_TRUE(f.settle());
    const Path second = f.runner->state().file.parent_path();
    EXPECT_NE(first, second);
    EXPECT_EQ(entries(f.runner->root()), std::vector<Path>{second});
    for (const Path& p : {f.runner->root().parent_path(), f.runner->root(), second}) {
        const struct stat st = lstatOf(p);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
        EXPECT_EQ(st.st_uid, ::geteuid()) << p;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
}

TEST(PreviewRunner, ALinkPlantedAtThePreviewFolderIsNeverFollowed) {
    PreviewFixture f;
    const Path photo = f.files.write("photo.png", "pppp");
    ScratchDir elsewhere;
    const Path kept = elsewhere.write("keep.txt", "someone else's");
    fs::create_directories(f.runtime / "quorvant");
    ::chmod((f.runtime / "quorvant").c_str(), 0700);
    fs::create_directory_symlink(elsewhere.path(), f.runtime / "quorvant" / "quorvant-preview");
    f.runner->update(f.tool, photo, "quarter", Params{});
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.runner->state().kind, K::ready);
    // The link went as a link; what it pointed at is untouched and received nothing.
    EXPECT_EQ(entries(elsewhere.path()), std::vector<Path>{kept});
    EXPECT_EQ(readAll(kept), "someone else's");
    const struct stat st = lstatOf(f.runner->root());
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(f.runner->state().file.parent_path().parent_path(), f.runner->root());
}

TEST(PreviewRunner, ANewRequestOrClosingAsksThePreviewInFlightToStop) {
    PreviewFixture f;
    // Static: a call the runner fails to stop must not outlive its tool.
    static StoppableTool tool("imgresize");
    struct GiveUp {
        ~GiveUp() {
            tool.giveUp = true;
            RunThread::joinDropped();
        }
    } giveUp;
    const Path photo = f.files.write("photo.png", "pppp");
    f.runner->update(tool, photo, "stop", Params{});
    f.clock.fire();
    ASSERT_TRUE(waitUntil([&] { return tool.started() == 1; }));
    EXPECT_EQ(tool.part(0).parent_path().parent_path(), f.runner->root());
    // A change of settings abandons the preview being made: it stops and takes back its file.
    f.runner->update(tool, photo, "stop", Params{});
    ASSERT_TRUE(waitUntil([&] { return tool.stopped == 1; }));
    EXPECT_FALSE(fs::exists(tool.part(0)));
    f.clock.fire();
    ASSERT_TRUE(waitUntil([&] { return tool.started() == 2; }));
    EXPECT_TRUE(fs::exists(tool.part(1)));
    // The page closes while the next one is being made.
    f.runner.reset();
    RunThread::joinDropped();
    EXPECT_EQ(tool.stopped, 2);
    EXPECT_FALSE(fs::exists(tool.part(1)));
}

TEST(PreviewFolder, ASharedTemporaryFolderNotOursIsNeverUsed) {
    ensureApp();
    ScratchDir tmp;
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    const Path ours = tmp / ("quorvant-" + std::to_string(::geteuid()));
    // Free: our own folder, private.
    EXPECT_EQ(PreviewFolder::privateBase(), ours);
    EXPECT_TRUE(PreviewFolder::isPrivateFolder(ours));
    fs::remove(ours);
    // Another account's plants: a link to a folder it reads, or a folder open to everyone.
    ScratchDir planted;
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"link", [&] { fs::create_directory_symlink(planted.path(), ours); }},
        {"open folder",
         [&] {
             fs::create_directory(ours);
             ::chmod(ours.c_str(), 0777);
         }},
    };
    for (const auto& c : cases) {
        fs::remove(ours);
        c.plant();
        const Path base = PreviewFolder::privateBase();
        ASSERT_FALSE(base.empty()) << c.what;
        EXPECT_NE(base, ours) << c.what;
        EXPECT_TRUE(PreviewFolder::isPrivateFolder(base)) << c.what;
        const auto sub = PreviewFolder::fresh(base, "ABC");
        ASSERT_TRUE(sub) << c.what;
        EXPECT_TRUE(entries(planted.path()).empty()) << c.what;
        fs::remove_all(base);
    }
    // A folder that stopped being private is not written into.
    fs::remove(ours);
    fs::create_directory(ours);
    ::chmod(ours.c_str(), 0755);
    EXPECT_FALSE(PreviewFolder::fresh(ours, "ABC"));
    EXPECT_FALSE(PreviewFolder::fresh(planted.path(), "../x"));
}

// Earlier previews that can't all be removed (one given up on and still writing, a tree deeper
// than the sweep goes) never keep the next preview from its folder.
TEST(PreviewFolder, WhatCantBeRemovedDoesNotStopTheNextPreview) {
    ScratchDir base;
    ::chmod(base.path().c_str(), 0700);
    Path deep = base / PreviewFolder::rootName;
    for (int i = 0; i < 80; ++i) deep /= "d";
    fs::create_directories(deep);
    fs::permissions(base / PreviewFolder::rootName, fs::perms::owner_all,
                    fs::perm_options::replace);
    const auto sub = PreviewFolder::fresh(base.path(), "NEXT");
    ASSERT_TRUE(sub);
    EXPECT_EQ(*sub, base / PreviewFolder::rootName / "NEXT");
    EXPECT_TRUE(fs::is_directory(*sub));
    EXPECT_TRUE(PreviewFolder::isPrivateFolder(*sub));
    // Still not written into once it is open to others.
    ::chmod((base / PreviewFolder::rootName).c_str(), 0755);
    EXPECT_FALSE(PreviewFolder::fresh(base.path(), "LATER"));
}

}  // namespace
}  // namespace quorvant::app
