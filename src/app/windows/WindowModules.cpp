/*
 * Keeps one table of entry points per window module and sends open, find and close calls through
 * it, or sends opens to window processes once runApart() has made them. A table comes in from
 * provide() or, at a module's first open, from table(), and both pass it through adopt(). The host
 * callbacks written here capture nothing, as plain C function pointers can't, so they reach the
 * kept texts and the listeners through shared(). setHost() comes before runApart() and the first
 * open, since both hand host_ on.
 */
#include "app/windows/WindowModules.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>

#include "app/Toast.hpp"
#include "app/design/Palette.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/windows/WindowProcesses.hpp"
#include "base/ModuleLoader.hpp"
#include "base/ToolError.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"
#include "platform/glib/GlibQuiet.hpp"

namespace quorvant::app {

WindowModules& WindowModules::shared() {
    static WindowModules modules;
    return modules;
}

void WindowModules::setHost(const quorvant_window_host_t& host) {
    // The struct is copied, so the caller's own may go, but whatever its `context` points to must
    // outlive the windows that use it.
    host_ = host;
    // Told from the event loop, once the module's call has returned.
    host_.window_released = [](void*) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [] {
                    // Looked up when the queued call runs, so the listener set by then is the one
                    // told.
                    if (const auto& told = WindowModules::shared().onReleased) told();
                },
                Qt::QueuedConnection);
        }
    };
    // The text is stored before onKeep hears of it, so a listener that throws doesn't lose it. A
    // NULL text is kept as "", which `kept` then returns instead of NULL.
    host_.keep = [](void*, const char* name, const char* text) {
        if (!name) return;
        try {
            WindowModules& modules = WindowModules::shared();
            modules.keep(name, text ? text : "");
            if (modules.onKeep) modules.onKeep(name, text ? text : "");
        } catch (...) {
            // Out of memory: the window starts afresh next time.
        }
    };
    // The pointer leads into kept_ itself: it holds until the same name is kept again, while keeps
    // under other names leave it alone, as map entries don't move.
    host_.kept = [](void*, const char* name) -> const char* {
        if (!name) return nullptr;
        const auto& kept = WindowModules::shared().kept_;
        const auto it = kept.find(name);
        return it == kept.end() ? nullptr : it->second.c_str();
    };
    if (!host_.reveal) {
        host_.reveal = [](void*, const char* path) {
            if (!path) return;
            try {
                revealInFiles({Path(path)});
            } catch (...) {
                // Out of memory: the file manager isn't asked.
            }
        };
    }
    // Runs the tool on the calling thread and calls `done` once before returning. The last
    // argument alone tells failure: a run whose result isn't files succeeds with a count of 0, and
    // its array may be NULL too.
    host_.run_tool = [](void*, const char* command, const char* const* files, size_t fileCount,
                        void (*done)(void*, const char* const*, size_t, const char*),
                        void* argument) {
        std::vector<std::string> written;
        std::string message;
        bool failed = false;
        try {
            headless::Request request = headless::Request::fromCommand(command ? command : "");
            // A NULL array counts as no files and NULL entries are skipped: {"a", NULL, "b"} with
            // a count of 3 gives two files.
            for (size_t i = 0; files && i < fileCount; ++i) {
                if (files[i]) request.files.emplace_back(files[i]);
            }
            const headless::RunResult run = headless::run(request);
            if (run.result.kind() == ToolResult::Kind::files) {
                for (const Path& file : run.result.files()) written.push_back(file.string());
            }
        } catch (const std::exception& e) {
            failed = true;
            try {
                message = headless::failureMessage(e);
            } catch (...) {
                // Out of memory: the module says its own words.
            }
        } catch (...) {
            failed = true;
        }
        // Taken only once `written` is complete, since growing it could move the strings. They die
        // with this call, so `done` must copy what it keeps.
        std::vector<const char*> pointers;
        try {
            for (const std::string& file : written) pointers.push_back(file.c_str());
        } catch (...) {
            // `message` is still empty here, yet `done` gets "" and not NULL, so this counts as a
            // failure too.
            failed = true;
            pointers.clear();
        }
        done(argument, failed ? nullptr : pointers.data(), failed ? 0 : pointers.size(),
             failed ? message.c_str() : nullptr);
    };
}

void WindowModules::keep(const std::string& name, const std::string& text) {
    kept_[name] = text;
}

void WindowModules::runApart(const QString& program) {
    // Only the first call takes effect; a later `program` is ignored.
    if (!processes_) processes_ = std::make_unique<WindowProcesses>(program, host_, kept_);
}

long long WindowModules::processOf(const std::string& module) const {
    return processes_ ? processes_->processId(module) : 0;
}

void WindowModules::provide(const std::string& module, const quorvant_window_table_t* table) {
    adopt(module, table);
}

void WindowModules::adopt(const std::string& module, const quorvant_window_table_t* table) {
    tables_[module] = table;
    if (table && table->set_appearance) {
        // The module has its own copy of the palette, so it is told the present appearance at once
        // and not just the next change.
        table->set_appearance(design::Palette::current() == design::Appearance::dark ? 1 : 0);
        design::Palette::follow(table->set_appearance);
    }
}

const quorvant_window_table_t* WindowModules::table(const std::string& module) {
    if (auto it = tables_.find(module); it != tables_.end()) return it->second;
    // The windows' libraries log through GLib, whose handlers are the process's: the program's,
    // set before any of those libraries loads.
    glibquiet::silence();
    auto entry = ModuleLoader::shared().function<quorvant_window_table_function>(
        module, "quorvant_window_table");
    // A missing entry ends in the same error as a mismatch. The check comes before adopt(), so a
    // refused table never enters tables_ and the next open tries again.
    const quorvant_window_table_t* loaded = entry ? entry() : nullptr;
    if (!loaded || loaded->header.abi_version != QUORVANT_WINDOW_ABI ||
        loaded->header.size != sizeof(quorvant_window_table_t))
        throw ToolError::buildFault("The \u201c" + module +
                                    "\u201d module doesn\u2019t match this program.");
    adopt(module, loaded);
    return loaded;
}

void* WindowModules::open(const std::string& module, const char* name, const QString& mode,
                          const std::vector<Path>& files, QWidget* parent) {
    // In the program, every window opens in a window process; a process that can't be started
    // has said so.
    if (processes_) return processes_->open(module, name, mode, files) ? processes_.get() : nullptr;
    const quorvant_window_table_t* t = nullptr;
    try {
        t = table(module);
    } catch (const std::exception& e) {
        if (host_.toast) {
            host_.toast(host_.context, headless::failureText(e).c_str());
        } else {
            Toast::show(QString::fromStdString(headless::failureText(e)));
        }
        return nullptr;
    }
    // All paths are in place before any pointer is taken, as a growing vector would move them.
    // These locals last only until the module's `open` returns.
    std::vector<std::string> paths;
    for (const Path& file : files) paths.push_back(file.string());
    std::vector<const char*> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    const QByteArray modeText = mode.toUtf8();
    return t->open(&host_, name, modeText.constData(), pointers.data(), pointers.size(), parent);
}

// Looks only in tables_: asking never loads a module, and windows in window processes aren't seen.
void* WindowModules::find(const std::string& module, const char* name) const {
    const auto it = tables_.find(module);
    return it == tables_.end() || !it->second ? nullptr : it->second->find(name);
}

void WindowModules::closeAll() {
    for (const auto& [module, table] : tables_) {
        if (table) table->close_all();
    }
    if (processes_) processes_->closeAll();
}

void WindowModules::letGo() {
    if (processes_) processes_->letGo();
}

void WindowModules::closeAsking(std::function<void(bool allClosed)> done) {
    // A copy: a question runs the event loop, in which a test may provide another module.
    const auto tables = tables_;
    // Stops at the first refusal: if the second of three modules keeps a window open, the first
    // has already closed, and the third and the window processes are never asked. A table without
    // close_asking counts as closed.
    for (const auto& [module, table] : tables) {
        if (table && table->close_asking && !table->close_asking()) {
            done(false);
            return;
        }
    }
    if (processes_) {
        processes_->closeAsking(std::move(done));
    } else {
        done(true);
    }
}

}  // namespace quorvant::app
