// The PDF Qt's writer wrote, read only as far as adding to it needs: its objects as the writer
// wrote them, its trailer and pages, and an update appended at its end (the objects it replaces
// or adds, a table of where they stand and a trailer naming the one before).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvant::document::written {

// The body of object `number` as last written ("N 0 obj" … "endobj"); none when missing.
std::optional<std::string> objectBody(const std::string& pdf, int number);

// The object number `key` refers to in `text` ("/Root 2 0 R" → 2); none when it doesn't.
std::optional<int> reference(const std::string& text, const std::string& key);

struct Trailer {
    int size = 0;          // the next free object number
    std::string previous;  // where the last cross-reference table starts
    int root = 0;
    std::optional<int> info;
};

// The last trailer; none when the file isn't the writer's own.
std::optional<Trailer> trailer(const std::string& pdf);

// The page objects in order; empty when the page tree isn't the writer's flat one.
std::vector<int> pages(const std::string& pdf, const Trailer& trailer);

// The PDF with `objects` (number, body) written in an update at its end, the trailer's size
// `size` (past every number used).
std::string withUpdate(std::string pdf, const Trailer& trailer, int size,
                       const std::vector<std::pair<int, std::string>>& objects);

}  // namespace quorvant::document::written
