/*
 * Forwards each operation on a sound file to the recording module through its C table, and turns
 * the returned status back into an exception. The constructor opens the module's sound and keeps
 * its handle, which writing and finishing then use and the destructor closes. Finishing is a
 * separate step that the destructor does not take.
 */
#include "platform/media/SoundFile.hpp"

#include <new>
#include <stdexcept>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "platform/media/RecordingAbi.h"

namespace quorvant::recording {

namespace {

const QuorvantRecordingTable& module() {
    static const auto& t =
        layer::table<QuorvantRecordingTable>(kRecordingModule, QUORVANT_RECORDING_ABI);
    return t;
}

// The module's sentence as the exception the writers have always thrown.
void checkStatus(int status, const layer::Buffer& message) {
    if (status == QUORVANT_STATUS_OK) return;
    if (status == QUORVANT_STATUS_NO_MEMORY) throw std::bad_alloc();
    throw std::runtime_error(message.text());
}

}  // namespace

// When opening fails the destructor doesn't run, and nothing needs closing: the module sets the
// handle only on success.
SoundFile::SoundFile(Kind kind, const Path& file, int rate) : table_(&module()) {
    layer::Buffer message(table_->header);
    checkStatus(table_->sound_open(kind == Kind::caf ? QUORVANT_SOUND_CAF : QUORVANT_SOUND_AAC,
                                   layer::span(file.native()), rate, &handle_, message.out()),
                message);
}

SoundFile::~SoundFile() {
    if (handle_) table_->sound_close(handle_);
}

void SoundFile::write(const float* samples, std::size_t count) {
    layer::Buffer message(table_->header);
    checkStatus(table_->sound_write(handle_, samples, count, message.out()), message);
}

void SoundFile::finish() {
    layer::Buffer message(table_->header);
    checkStatus(table_->sound_finish(handle_, message.out()), message);
}

}  // namespace quorvant::recording
