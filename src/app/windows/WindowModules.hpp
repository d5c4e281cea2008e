// The program's side of its window modules: each heavier window (PDF editor, recorder, scanner,
// calendar, annotation editor) lives in a module of its own (libquorvant-app-<window>.so, named by
// kAppPdfeditModule … of base/ModuleNames.hpp), loaded when it first opens,
// so the tray and its light windows never map poppler, FFmpeg, SANE or Evolution Data Server.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/windows/WindowTable.h"
#include "base/Path.hpp"

class QWidget;

namespace quorvant::app {

class WindowProcesses;

class WindowModules {
  public:
    static WindowModules& shared();

    // What the windows may ask of the program; set once before the first window opens. Its
    // `window_released`, `keep`, `kept` and `run_tool` are the program's own, and so is
    // `reveal` unless `host` lends one.
    void setHost(const quorvant_window_host_t& host);

    // `table` answers for `module` instead of its file (a program that links the window itself).
    void provide(const std::string& module, const quorvant_window_table_t* table);

    // The windows of `modules` open in a window process of their own, started from `program`
    // (WindowProcesses.hpp), instead of loading the module here.
    void runApart(const std::set<std::string>& modules, const QString& program);
    // The process id of the window process of `module`; 0 when none runs.
    long long processOf(const std::string& module) const;

    // Keeps `text` under `name`, as a module's `keep` does.
    void keep(const std::string& name, const std::string& text);
    // Told of every keep a module makes (a window process passes it on to its program).
    std::function<void(const std::string& name, const std::string& text)> onKeep;
    // Told once a module freed a closed window and the idle ones were unloaded.
    std::function<void()> afterRelease;

    // Opens the window `name` of `module`, loading the module first; the module's handle of it,
    // or nullptr when it didn't open (a notice says why when the module couldn't be loaded). A
    // window of a module run apart gives a handle that only says it is opening elsewhere.
    void* open(const std::string& module, const char* name, const QString& mode = {},
               const std::vector<Path>& files = {}, QWidget* parent = nullptr);
    // The handle of that window when its module is loaded here and made it, else nullptr.
    void* find(const std::string& module, const char* name) const;
    // Closes every window of every loaded module (their modules stay mapped), and every window
    // process.
    void closeAll();
    // Closes every window as the person would close it (WindowTable.h's close_asking), module by
    // module, those of the window processes too, each of which asks its own windows: a window with
    // unsaved work comes forward with its question. `done` is told whether every window closed,
    // false as soon as the person kept one open; it runs once, perhaps before this returns.
    void closeAsking(std::function<void(bool allClosed)> done);
    // Whether `module` is loaded now (or was provided).
    bool loaded(const std::string& module) const { return tables_.count(module) > 0; }

    // After a module freed a closed window: hands freed memory back to the system and unloads
    // every loaded module that says it is idle (and left no meta type of its own with Qt). Runs on
    // its own from the event loop once a module says it freed one.
    void releaseIdle();

  private:
    const quorvant_window_table_t* table(const std::string& module);
    // Takes a module's table in and lets it follow the appearance.
    void adopt(const std::string& module, const quorvant_window_table_t* table);

    quorvant_window_host_t host_{};
    std::map<std::string, const quorvant_window_table_t*> tables_;
    // Modules never unloaded: those handed in by provide(), and any that registered a meta type
    // of its own.
    std::set<std::string> provided_;
    // What the modules kept by name; outlives their unloading.
    std::map<std::string, std::string> kept_;
    // The modules run apart, and their processes.
    std::set<std::string> apart_;
    std::unique_ptr<WindowProcesses> processes_;
};

}  // namespace quorvant::app
