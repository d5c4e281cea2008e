/*
 * Keeps the fixed facts about each permission in one table and answers lookups from it. rows()
 * builds the table on first use, row() picks an entry by the enum's numeric value, and the small
 * accessors turn its fields into Qt strings. Which modules need a permission, and whether a
 * restart is needed, are decided by separate functions, so an edit to the table does not reach
 * them.
 */
#include "app/permissions/Permission.hpp"

namespace quorvant::app {

namespace {

struct Row {
    Permission permission;
    // Also becomes part of a stored key, as in permission.asked.camera, and the object name of the
    // row widget, so renaming one leaves marks saved under the old name unread.
    std::string_view raw;
    const char* title;
    const char* symbol;
    bool core;
    const char* detail;
    const char* usedBy;
};

// Entries must stand in the order of the Permission enum, because row() indexes by value:
// calendars is 4 and has to be the fifth entry. The array is built once and returned by reference,
// so references into it stay valid.
const std::array<Row, 9>& rows() {
    static const std::array<Row, 9> table{{
        {Permission::accessibility, "accessibility", "Accessibility", "macwindow.on.rectangle",
         true,
         "Moves and resizes other apps\u2019 windows, and pastes into the app you were using.",
         "Window shortcuts \u00B7 Clipboard auto-paste \u00B7 Text expander \u00B7 Reverse scroll"},
        {Permission::screenRecording, "screenRecording", "Screen recording",
         "rectangle.dashed.badge.record", true,
         "Reads pixels on screen for screenshots, recordings, text from screen and the color "
         "picker.",
         "Capture and annotate \u00B7 Recorder \u00B7 Text from screen \u00B7 Pick color"},
        {Permission::inputMonitoring, "inputMonitoring", "Input monitoring", "keyboard", true,
         "Watches for snippet abbreviations as you type so it can expand them. Keys are never "
         "stored.",
         "Text expander"},
        {Permission::automation, "automation", "Automation", "gearshape.2", false,
         "Asks Files and the desktop to do things like empty the Trash or switch dark mode.",
         "Empty Trash \u00B7 Toggle dark mode \u00B7 Computer actions"},
        {Permission::calendars, "calendars", "Calendars", "calendar", false,
         "Shows today\u2019s events in the tray calendar. Read only.", "Calendar and world clock"},
        {Permission::microphone, "microphone", "Microphone", "mic", false,
         "Records voice memos and narration for screen recordings.",
         "Recorder \u00B7 Voice memo \u00B7 Dictation"},
        {Permission::camera, "camera", "Camera", "video", false,
         "Records from your webcam in the recorder.", "Webcam recorder"},
        {Permission::speech, "speech", "Speech recognition", "waveform", false,
         "Transcribes audio files and recordings on this computer.",
         "Transcribe \u00B7 Live captions in recorder"},
        {Permission::fullDisk, "fullDisk", "Full disk access", "internaldrive", false,
         "Finds every leftover file when uninstalling apps and when searching the whole disk.",
         "Uninstaller \u00B7 Disk usage \u00B7 File search"},
    }};
    return table;
}

const Row& row(Permission p) {
    return rows()[static_cast<std::size_t>(p)];
}

}  // namespace

const std::array<Permission, 9>& allPermissions() {
    // Taken from the table, so the list and the table cannot drift apart; the permission list
    // shows its rows in this order within each group.
    static const std::array<Permission, 9> all = [] {
        std::array<Permission, 9> a{};
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = rows()[i].permission;
        return a;
    }();
    return all;
}

std::string_view rawValue(Permission permission) {
    return row(permission).raw;
}

QString title(Permission permission) {
    return QString::fromUtf8(row(permission).title);
}
QString symbol(Permission permission) {
    return QString::fromUtf8(row(permission).symbol);
}
QString detail(Permission permission) {
    return QString::fromUtf8(row(permission).detail);
}
// The separators are middle dots, which lie beyond ASCII, hence the UTF-8 decoding.
QString usedBy(Permission permission) {
    return QString::fromUtf8(row(permission).usedBy);
}
bool isCore(Permission permission) {
    return row(permission).core;
}

// Returns a reference to a static list, so callers may hold on to it. The expander stands in two
// lists: switching it on marks both the accessibility and the input monitoring row. Permissions
// without an entry share the empty list. The usedBy texts are separate and are not derived from
// these lists.
const std::vector<Module>& modulesNeeding(Permission permission) {
    static const std::vector<Module> none;
    static const std::vector<Module> accessibility{Module::windowKeys, Module::clipboard,
                                                   Module::expander, Module::reverseScroll};
    static const std::vector<Module> input{Module::expander};
    switch (permission) {
        case Permission::accessibility:
            return accessibility;
        case Permission::inputMonitoring:
            return input;
        default:
            return none;
    }
}

bool needsRelaunch(Permission permission) {
    return permission == Permission::screenRecording || permission == Permission::inputMonitoring;
}

QString moduleTitle(Module module) {
    switch (module) {
        case Module::clipboard:
            return QStringLiteral("Clipboard history");
        case Module::cpuMeter:
            return QStringLiteral("CPU meter");
        case Module::windowKeys:
            return QStringLiteral("Window shortcuts");
        case Module::shelfShake:
            return QStringLiteral("Shake for shelf");
        case Module::expander:
            return QStringLiteral("Text expander");
        case Module::reverseScroll:
            return QStringLiteral("Reverse scroll");
        case Module::menuBarHider:
            return QStringLiteral("Hide tray icons");
        case Module::folderActions:
            return QStringLiteral("Folder actions");
        case Module::browserRouter:
            return QStringLiteral("Browser picker");
    }
    // Reached only by a value the switch does not handle. There is no default case, so a compiler
    // that warns about unhandled enumerators can point out a new module.
    return {};
}

}  // namespace quorvant::app
