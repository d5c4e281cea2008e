/*
 * Spawns the running executable's resolved path with this process's environment and returns
 * without ending this process or waiting for the new one.
 */
#include "app/permissions/Relaunch.hpp"

#include <spawn.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace quorvant::app {

bool relaunchProgram() {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || exe.empty()) return false;
    // argv takes char*, so the path is copied into a writable string.
    std::string arg0 = exe;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    return ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) == 0;
}

}  // namespace quorvant::app
