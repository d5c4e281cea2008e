// The recorder's five modes, their ids (also the recorder tool's mode ids) and button titles.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace quorvant::app {

enum class RecordMode { screen, webcam, voice, dictation, meeting };

inline constexpr std::array<RecordMode, 5> kRecordModes{RecordMode::screen, RecordMode::webcam,
                                                        RecordMode::voice, RecordMode::dictation,
                                                        RecordMode::meeting};

std::string_view rawValue(RecordMode mode);
QString title(RecordMode mode);
// Exact and case-sensitive: "Screen" and "" are no mode.
std::optional<RecordMode> parseRecordMode(std::string_view text);

}  // namespace quorvant::app
