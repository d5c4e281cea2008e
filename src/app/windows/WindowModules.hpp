// The window modules: each heavier window (PDF editor, recorder, scanner, calendar, annotation
// editor) lives in a module of its own (libquorvant-app-<window>.so, named by kAppPdfeditModule …
// of base/ModuleNames.hpp, made by quorvant_add_window in src/app/CMakeLists.txt). In the program
// every one of them runs in a window process of its own (runApart, WindowProcesses.hpp), so the
// tray and its light windows never map poppler, FFmpeg, SANE or Evolution Data Server, and all of
// it goes back when the window closes. The window process loads its one module here, as a test
// that links a window does; a module, once loaded, stays until its process ends.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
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
    // `window_released`, `keep`, `kept` and `run_tool` are these modules' own, and so is
    // `reveal` unless `host` lends one.
    void setHost(const quorvant_window_host_t& host);

    // `table` answers for `module` instead of its file (a program that links the window itself).
    void provide(const std::string& module, const quorvant_window_table_t* table);

    // From now on every window opens in a window process of its module, started from `program`
    // (WindowProcesses.hpp), and no module is loaded here: what the program does. A process that
    // can't be started is said in a notice, and its window doesn't open.
    void runApart(const QString& program);
    // The process id of the window process of `module`; 0 when none runs.
    long long processOf(const std::string& module) const;

    // Keeps `text` under `name`, as a module's `keep` does.
    void keep(const std::string& name, const std::string& text);
    // Told of every keep a module makes (a window process passes it on to its program).
    std::function<void(const std::string& name, const std::string& text)> onKeep;
    // Told from the event loop once a module said a window of it closed and was freed
    // (WindowTable.h's `window_released`): a window process then looks whether any is left.
    std::function<void()> onReleased;

    // Opens the window `name` of `module`, loading the module first; the module's handle of it,
    // or nullptr when it didn't open (a notice says why when the module couldn't be loaded). With
    // runApart(), a handle that only says it is opening elsewhere.
    void* open(const std::string& module, const char* name, const QString& mode = {},
               const std::vector<Path>& files = {}, QWidget* parent = nullptr);
    // The handle of that window when its module is loaded here and made it, else nullptr.
    void* find(const std::string& module, const char* name) const;
    // Closes every window of every loaded module, and every window process.
    void closeAll();
    // Closes every window as the person would close it (WindowTable.h's close_asking), module by
    // module, those of the window processes too, each of which asks its own windows: a window with
    // unsaved work comes forward with its question. `done` is told whether every window closed,
    // false as soon as the person kept one open; it runs once, perhaps before this returns.
    void closeAsking(std::function<void(bool allClosed)> done);
    // Stops waiting on the window processes at once (a second Quit): each closes its windows as
    // the person would, on its own, and ends once they have gone (WindowProcesses::letGo). The
    // quit under way is never told its answer.
    void letGo();
    // Whether `module` is loaded now (or was provided).
    bool loaded(const std::string& module) const { return tables_.count(module) > 0; }

  private:
    const quorvant_window_table_t* table(const std::string& module);
    // Takes a module's table in and lets it follow the appearance.
    void adopt(const std::string& module, const quorvant_window_table_t* table);

    quorvant_window_host_t host_{};
    std::map<std::string, const quorvant_window_table_t*> tables_;
    // What the modules kept by name; outlives their windows and processes.
    std::map<std::string, std::string> kept_;
    // The window processes, once runApart() was asked.
    std::unique_ptr<WindowProcesses> processes_;
};

}  // namespace quorvant::app
