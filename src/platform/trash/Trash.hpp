// Moving items to the user's Trash the freedesktop way: the home trash ($XDG_DATA_HOME/Trash) for
// items on its device, the volume's own trash folder for items elsewhere, each with its
// info/<name>.trashinfo record so a file manager can put the item back.
#pragma once

#include <filesystem>

namespace quorvant::trash {

// Moves the item itself (a symbolic link is moved, never followed) into a trash folder on its
// own device and returns where it went. Never copies and never replaces anything in the trash.
// Throws ToolError.failed with a sentence naming the item when it cannot be moved.
std::filesystem::path trashItem(const std::filesystem::path& item);

// The home trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. Not created.
std::filesystem::path homeTrash();

// Deletes everything in the home trash (its files, their records and the size cache) for good.
// Links inside are removed, never followed; a trash folder that is a link or not the user's own
// is left alone. Throws ToolError.failed when something could not be deleted.
void emptyTrash();

}  // namespace quorvant::trash
