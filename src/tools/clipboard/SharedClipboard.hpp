// The process-wide clipboard history, its key kept in the desktop keyring.
#pragma once

#include "core/store/ClipboardStore.hpp"

namespace quorvant {

// Created on first use with the default file and the keyring's history key; in memory only
// when no keyring answers.
ClipboardStore& sharedClipboardStore();

// The history key source backed by the Secret Service.
ClipboardStore::KeySource keyringKeySource();

}  // namespace quorvant
