// Per-file tools made for the tests of batches and previews: each call can be held until the test
// lets it go, so a test sees a batch in the middle of a file.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::testing {

// Numbers the calls of a tool and holds each one until the test allows it.
class CallGate {
  public:
    // Called by the tool: waits for its turn; returns the call's number (from 0).
    int pass(const Path& file) {
        std::unique_lock lock(m_);
        const int me = static_cast<int>(started_.size());
        started_.push_back(file);
        cv_.notify_all();
        cv_.wait(lock, [&] { return me < allowed_ || released_.count(me) > 0; });
        return me;
    }
    // Lets the first `n` calls through (all of them by default).
    void allow(int n = INT_MAX) {
        std::lock_guard lock(m_);
        allowed_ = n;
        cv_.notify_all();
    }
    void release(int call) {
        std::lock_guard lock(m_);
        released_.insert(call);
        cv_.notify_all();
    }
    int started() const {
        std::lock_guard lock(m_);
        return static_cast<int>(started_.size());
    }
    Path startedFile(int call) const {
        std::lock_guard lock(m_);
        return call < static_cast<int>(started_.size()) ? started_[call] : Path();
    }
    void restart(int allowed) {
        std::lock_guard lock(m_);
        started_.clear();
        released_.clear();
        allowed_ = allowed;
    }

  private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Path> started_;
    std::set<int> released_;
    int allowed_ = INT_MAX;
};

inline std::string readAll(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the first quarter of each file beside it ("<name>-quarter.<ext>"); files whose name
// starts with "fail" fail with a message; calls listed in `failCalls` fail with "Old outcome".
class QuarterTool : public EachFileTool {
  public:
    explicit QuarterTool(std::string id = "testquarter",
                         std::vector<FileType> types = {FileType::item()})
        : EachFileTool({.id = std::move(id),
                        .title = "Test quarter",
                        .category = ToolCategory::files,
                        .summary = "Keeps a quarter of each file.",
                        .modes = {{"quarter", "Quarter"}},
                        .parameters = {ToolParameter::number("percent", "Percent", 25, 1, 400, 1)},
                        .inputKind = InputKind::files(std::move(types), true)}) {}

    Path process(const Path& file, const std::string&, const Params& params,
                 const ToolContext& context) const override {
        const int call = gate.pass(file);
        {
            std::lock_guard lock(m);
            if (failCalls.count(call)) throw ToolError::failed("Old outcome");
        }
        if (file.filename().string().starts_with("fail"))
            throw ToolError::failed("This file is damaged.");
        context.report(0.5);
        const std::string bytes = readAll(file);
        const auto percent = static_cast<std::size_t>(params.integer("percent"));
        std::string out;
        for (std::size_t i = 0; out.size() < bytes.size() * percent / 100; ++i)
            out.push_back(bytes.empty() ? 'x' : bytes[i % bytes.size()]);
        const Path target = context.output(file, "quarter", std::nullopt);
        std::ofstream(target, std::ios::binary) << out;
        return target;
    }

    mutable CallGate gate;
    mutable std::mutex m;
    std::set<int> failCalls;
};

// Begins a file beside its input, or in the output folder ("<name>-part.<ext>"), then works on
// until the run is asked to stop, when it takes the file back and ends cancelled. `giveUp` ends
// every call still working as a success instead, so a test leaves none behind.
class StoppableTool : public EachFileTool {
  public:
    explicit StoppableTool(std::string id = "teststop")
        : EachFileTool({.id = std::move(id),
                        .title = "Test stop",
                        .category = ToolCategory::files,
                        .summary = "Works until it is stopped.",
                        .modes = {{"stop", "Stop"}},
                        .inputKind = InputKind::files({FileType::item()}, true)}) {}

    Path process(const Path& file, const std::string&, const Params&,
                 const ToolContext& context) const override {
        const Path part = context.output(file, "part", std::nullopt);
        std::ofstream(part, std::ios::binary) << "begun";
        {
            std::lock_guard lock(m);
            begun.push_back(part);
        }
        while (!context.cancelled() && !giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (context.cancelled()) {
            std::filesystem::remove(part);
            ++stopped;
            throw Cancelled();
        }
        return part;
    }
    int started() const {
        std::lock_guard lock(m);
        return static_cast<int>(begun.size());
    }
    Path part(int call) const {
        std::lock_guard lock(m);
        return call < static_cast<int>(begun.size()) ? begun[call] : Path();
    }

    mutable std::mutex m;
    mutable std::vector<Path> begun;
    mutable std::atomic<int> stopped{0};
    std::atomic<bool> giveUp{false};
};

}  // namespace quorvant::testing
