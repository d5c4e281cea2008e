// The process-wide clipboard history, its key kept in the desktop keyring.
#pragma once

#include <functional>

#include "core/store/ClipboardStore.hpp"

namespace quorvant {

// Created on first use with the default file and the keyring's history key; in memory only
// when no keyring answers. Waits for the keyring: for the command line.
ClipboardStore& sharedClipboardStore();

// The same store, created in memory only when nothing made it yet; never asks the keyring.
ClipboardStore& memoryFirstClipboardStore();

// Asks `source` (the keyring when empty) for the history key on a thread of its own, once per
// process, and hands the key to the shared store; `done` runs on that thread afterwards.
void unlockSharedClipboard(std::function<void()> done, ClipboardStore::KeySource source = {});

// The history key source backed by the Secret Service.
ClipboardStore::KeySource keyringKeySource();

}  // namespace quorvant
