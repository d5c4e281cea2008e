// The files of a file tool's page: which of the model's list the tool opens and which it
// doesn't, the files offered to it (a drop, the open dialog) while their facts are read, and the
// offered ones it skipped. What is known of a file is read from the disk once, off the GUI
// thread, and kept while the file is listed.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/ToolboxModel.hpp"

namespace quorvant::app {

class FileList {
  public:
    FileList(const Tool& tool, ToolboxModel& model);
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // The files of the model's list the tool opens, in list order; worked out once per list.
    const std::vector<Path>& accepted() const;
    // FileSummary's words for the accepted files ("1,000 images · 12 MB"), once per list.
    QString acceptedSummary() const;
    // Every file listed as one the tool cannot open: the skipped ones, then the rest of the list.
    std::vector<Path> unsupported() const;
    // Files offered that the tool cannot open, by name.
    const std::vector<Path>& skipped() const { return skipped_; }
    void clearSkipped() { skipped_.clear(); }
    void forgetSkipped(const Path& file);
    // Offered files are still being looked at on the disk.
    bool adding() const { return !offered_.empty(); }

    // Offers files to the list. Whether each is a folder and its size are read on a worker; the
    // files are taken on the GUI thread when that is known, and `taken` is told whether the
    // model's list changed. An offer made while an earlier one is still being read takes the
    // earlier files along; only the latest offer's answer is taken.
    void offer(std::vector<Path> files, bool multiple, std::function<void(bool changed)> taken);

  private:
    // What is known of a listed file: one look at the disk per file added and none when the list
    // changes; the verdict once asked for. Entries go with their files from the list (`seen`: the
    // last list they were found in).
    struct Known {
        OnDisk disk;
        std::optional<bool> accepted;
        std::uint64_t seen = 0;
    };
    Known& known(const Path& file) const;
    // Tool::accepts, with its verdict for a file (not a folder) kept per extension: a file's type
    // is told by its name alone.
    bool accepts(const Path& file) const;
    void split() const;
    // Takes offered files whose facts are known into the list, or among the skipped ones.
    bool take(std::vector<Path> offered, bool multiple);

    const Tool& tool_;
    ToolboxModel& model_;
    std::shared_ptr<bool> alive_;
    std::vector<Path> skipped_;
    // The model's list split into the files the tool opens and the rest, as last worked out, and
    // the version of the list it came from: a thousand files are asked for often, and the words
    // read every file's size.
    mutable std::optional<std::uint64_t> splitFrom_;
    mutable std::vector<Path> accepted_, listedUnsupported_;
    mutable std::optional<QString> summary_;
    mutable std::uintmax_t acceptedBytes_ = 0;
    mutable std::unordered_map<std::string, bool> byExtension_;
    mutable std::unordered_map<std::string, Known> known_;
    // The files offered whose facts are being read, and the number of the latest offer.
    std::vector<Path> offered_;
    std::uint64_t offers_ = 0;
};

}  // namespace quorvant::app
