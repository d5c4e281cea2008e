// What the file tools' tests share: runs of a tool on files, a fake home whose Trash the tests
// may fill, and reading a file back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::testing {

inline ToolResult runTool(const Tool& tool, const std::vector<Path>& files, const std::string& mode,
                          const Params& params = {}, std::optional<Path> out = {},
                          std::vector<double>* progress = nullptr) {
    ToolContext context;
    context.outputDirectory = std::move(out);
    if (progress) context.progress = [progress](double f) { progress->push_back(f); };
    return tool.perform(ToolInput::makeFiles(files), mode, tool.mergedParams(params), context);
}

inline std::string readAll(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, hidden ones included.
inline std::set<std::string> namesIn(const Path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// HOME and XDG_DATA_HOME pointed into a scratch folder for the test's lifetime.
class FakeHome {
  public:
    FakeHome() : oldHome_(get("HOME")), oldData_(get("XDG_DATA_HOME")) {
        ::setenv("HOME", dir_.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    ~FakeHome() {
        restore("HOME", oldHome_);
        restore("XDG_DATA_HOME", oldData_);
    }
    Path trash() const { return dir_ / "data" / "Trash"; }

  private:
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& v) {
        if (v) {
            ::setenv(name, v->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ScratchDir dir_;
    std::optional<std::string> oldHome_, oldData_;
};

}  // namespace quorvant::testing
