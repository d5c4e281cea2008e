/*
 * Maps each recorder mode to its id and its button title, and finds the mode for an id by
 * comparing it with what rawValue() gives.
 */
#include "app/recorder/RecordMode.hpp"

namespace quorvant::app {

std::string_view rawValue(RecordMode mode) {
    switch (mode) {
        case RecordMode::screen:
            return "screen";
        case RecordMode::webcam:
            return "webcam";
        case RecordMode::voice:
            return "voice";
        case RecordMode::dictation:
            return "dictation";
        case RecordMode::meeting:
            return "meeting";
    }
    // Only a value outside the enum gets here; it counts as screen, while title() gives an empty
    // string for it.
    return "screen";
}

QString title(RecordMode mode) {
    switch (mode) {
        case RecordMode::screen:
            return QStringLiteral("Screen");
        case RecordMode::webcam:
            return QStringLiteral("Webcam");
        case RecordMode::voice:
            return QStringLiteral("Voice");
        case RecordMode::dictation:
            return QStringLiteral("Dictation");
        case RecordMode::meeting:
            return QStringLiteral("Meeting notes");
    }
    return {};
}

std::optional<RecordMode> parseRecordMode(std::string_view text) {
    // A mode left out of kRecordModes still has an id, but that id would parse to nothing.
    for (RecordMode mode : kRecordModes)
        if (rawValue(mode) == text) return mode;
    return std::nullopt;
}

}  // namespace quorvant::app
