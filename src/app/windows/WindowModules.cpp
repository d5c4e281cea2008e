#include "app/windows/WindowModules.hpp"

#include <exception>

#include "app/Toast.hpp"
#include "app/design/Palette.hpp"
#include "base/ModuleLoader.hpp"
#include "base/ToolError.hpp"

namespace quorvant::app {

WindowModules& WindowModules::shared() {
    static WindowModules modules;
    return modules;
}

void WindowModules::provide(const std::string& module, const quorvant_window_table_t* table) {
    tables_[module] = table;
    if (table && table->set_appearance) {
        table->set_appearance(design::Palette::current() == design::Appearance::dark ? 1 : 0);
        design::Palette::follow(table->set_appearance);
    }
}

const quorvant_window_table_t* WindowModules::table(const std::string& module) {
    if (auto it = tables_.find(module); it != tables_.end()) return it->second;
    auto entry = ModuleLoader::shared().function<quorvant_window_table_function>(
        module, "quorvant_window_table");
    const quorvant_window_table_t* loaded = entry ? entry() : nullptr;
    if (!loaded || loaded->abi_version != QUORVANT_WINDOW_ABI)
        throw ToolError::unavailable("The \u201c" + module +
                                     "\u201d module doesn\u2019t match this program.");
    provide(module, loaded);
    return loaded;
}

void* WindowModules::open(const std::string& module, const char* name, const QString& mode,
                          const std::vector<Path>& files, QWidget* parent) {
    const quorvant_window_table_t* t = nullptr;
    try {
        t = table(module);
    } catch (const std::exception& e) {
        Toast::show(QString::fromUtf8(e.what()));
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
}

}  // namespace quorvant::app
