#include "app/windows/WindowModules.hpp"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QMetaObject>
#include <QMetaType>
#include <exception>

#include "app/FreedMemory.hpp"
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

namespace {

// Qt keeps the type a meta type names by the interface of whoever registered it first, for the
// life of the process: a window module that registered one could not be unloaded, as the next
// look-up by that name would read its interface where its code was. The program registers the
// types the windows' code uses (item models' alignment, …) before it loads any of them, so that
// theirs only look up the program's.
void registerWindowTypes() {
    qRegisterMetaType<Qt::Alignment>();
}

// Qt says so for every number that names no type; the look-ups below go past the last one.
QtMessageHandler beforeLookUps = nullptr;
void withoutUnknownTypes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String("Trying to construct an instance of an invalid type")))
        beforeLookUps(type, context, text);
}

// The meta types whose interface lies in the module that holds `address`, by name.
std::vector<std::string> typesRegisteredBy(const void* address) {
    Dl_info module{};
    if (!address || !::dladdr(address, &module) || !module.dli_fbase) return {};
    std::vector<std::string> names;
    beforeLookUps = qInstallMessageHandler(withoutUnknownTypes);
    // Custom types are numbered from User on, without gaps but for types gone.
    int misses = 0;
    for (int id = QMetaType::User + 1; misses < 8; ++id) {
        const QtPrivate::QMetaTypeInterface* iface = QMetaType(id).iface();
        if (!iface) {
            ++misses;
            continue;
        }
        misses = 0;
        Dl_info where{};
        if (::dladdr(iface, &where) && where.dli_fbase == module.dli_fbase)
            names.emplace_back(iface->name ? iface->name : "");
    }
    qInstallMessageHandler(beforeLookUps);
    return names;
}

}  // namespace

WindowModules& WindowModules::shared() {
    static WindowModules modules;
    return modules;
}

void WindowModules::setHost(const quorvant_window_host_t& host) {
    host_ = host;
    // Unloading a module from inside its own call would pull the code from under it: the check
    // runs from the event loop, once the module's call has returned.
    host_.window_released = [](void*) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [] { WindowModules::shared().releaseIdle(); }, Qt::QueuedConnection);
        }
    };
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
    host_.run_tool = [](void*, const char* command, const char* const* files, size_t fileCount,
                        void (*done)(void*, const char* const*, size_t, const char*),
                        void* argument) {
        std::vector<std::string> written;
        std::string message;
        bool failed = false;
        try {
            headless::Request request = headless::Request::fromCommand(command ? command : "");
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
        std::vector<const char*> pointers;
        try {
            for (const std::string& file : written) pointers.push_back(file.c_str());
        } catch (...) {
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

void WindowModules::runApart(const std::set<std::string>& modules, const QString& program) {
    apart_ = modules;
    if (!processes_) processes_ = std::make_unique<WindowProcesses>(program, host_, kept_);
}

long long WindowModules::processOf(const std::string& module) const {
    return processes_ ? processes_->processId(module) : 0;
}

void WindowModules::provide(const std::string& module, const quorvant_window_table_t* table) {
    provided_.insert(module);
    adopt(module, table);
}

void WindowModules::adopt(const std::string& module, const quorvant_window_table_t* table) {
    tables_[module] = table;
    if (table && table->set_appearance) {
        table->set_appearance(design::Palette::current() == design::Appearance::dark ? 1 : 0);
        design::Palette::follow(table->set_appearance);
    }
}

const quorvant_window_table_t* WindowModules::table(const std::string& module) {
    if (auto it = tables_.find(module); it != tables_.end()) return it->second;
    // The windows' libraries log through GLib, whose handlers are the process's: set by the
    // program first, they never point into a module that is unloaded later.
    glibquiet::silence();
    registerWindowTypes();
    auto entry = ModuleLoader::shared().function<quorvant_window_table_function>(
        module, "quorvant_window_table");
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
    // A process that can't be started leaves the window to this one.
    if (processes_ && apart_.count(module) && !tables_.count(module) &&
        processes_->open(module, name, mode, files))
        return processes_.get();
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
    std::vector<std::string> paths;
    for (const Path& file : files) paths.push_back(file.string());
    std::vector<const char*> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    const QByteArray modeText = mode.toUtf8();
    return t->open(&host_, name, modeText.constData(), pointers.data(), pointers.size(), parent);
}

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

void WindowModules::closeAsking(std::function<void(bool allClosed)> done) {
    // A copy: a question runs the event loop, in which a module may be unloaded.
    const auto tables = tables_;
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

void WindowModules::releaseIdle() {
    // The flush below may run a later check; this one does the work.
    static bool running = false;
    if (running) return;
    running = true;
    std::vector<std::string> idle;
    for (const auto& [module, table] : tables_) {
        if (table && table->idle && !provided_.count(module) && table->idle())
            idle.push_back(module);
    }
    if (!idle.empty()) {
        // Calls the modules queued before they were idle (answers of their threads, dropped on
        // arrival) run now, while their code is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    for (const std::string& module : idle) {
        const auto it = tables_.find(module);
        if (it == tables_.end() || !it->second || !it->second->idle()) continue;
        const quorvant_window_table_t* table = it->second;
        // A module that left a meta type of its own registered stays, loaded, for good.
        if (const auto types = typesRegisteredBy(table); !types.empty()) {
            qWarning("The \u201c%s\u201d module stays loaded: it registered the type %s.",
                     module.c_str(), types.front().c_str());
            provided_.insert(module);
            continue;
        }
        if (table->set_appearance) design::Palette::unfollow(table->set_appearance);
        tables_.erase(module);
        ModuleLoader::shared().unload(module);
    }
    // glibc keeps the freed pages of a closed window (and of the threads that worked for it) in
    // its arenas.
    returnFreedMemory();
    running = false;
    if (afterRelease) afterRelease();
}

}  // namespace quorvant::app
