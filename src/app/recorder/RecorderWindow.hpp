// The recorder's small floating window: the mode picker, the controls of the current mode, the
// row with Record or Stop, the elapsed time, the level meter, Copy text and Show file, and the
// last error. Made when it shows; its model is kept as long as this object. Closing it stops
// a recording and the camera, and tells its owner, which may free the window.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/design/Controls.hpp"
#include "app/recorder/RecorderModel.hpp"

class QLabel;
class QVBoxLayout;

namespace quorvant::app {

// Record or Stop: a red dot (a square while recording) and the word.
class RecordButton : public QAbstractButton {
  public:
    explicit RecordButton(QWidget* parent = nullptr);
    void setRecording(bool recording);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool recording_ = false;
};

class RecorderView : public QWidget {
  public:
    RecorderView(RecorderModel& model, Scheduler scheduler,
                 std::function<void(const std::vector<Path>&)> reveal, QWidget* parent = nullptr);
    ~RecorderView() override;

    // Brings every part in line with the model.
    void refresh();
    // Record when idle, Stop when recording (the button and Ctrl+Return).
    void toggleRecording();

    // The window's parts, for tests.
    QAbstractButton* modeButton(RecordMode mode) const;
    RecordButton* recordButton() const { return record_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    design::Progress* meter() const { return meter_; }
    design::Button* copyButton() const { return copy_; }
    design::Button* showButton() const { return show_; }
    QLabel* errorLabel() const { return error_; }
    design::TextEditor* transcriptEditor() const { return transcript_; }
    QLabel* notesTitle() const { return notesTitle_; }
    design::TextEditor* notesEditor() const { return notes_; }
    QWidget* screenArea() const { return screenArea_; }
    QWidget* webcamArea() const { return webcamArea_; }
    QWidget* speechArea() const { return speechArea_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void tick();
    // The window takes the height of the rows now shown.
    void fitWindow();

    RecorderModel& model_;
    Scheduler scheduler_;
    std::function<void(const std::vector<Path>&)> reveal_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool ticking_ = false;
    QWidget* picker_ = nullptr;
    std::array<QAbstractButton*, 5> modeButtons_{};
    QWidget* screenArea_ = nullptr;
    design::Toggle* mic_ = nullptr;
    design::Toggle* systemAudio_ = nullptr;
    QWidget* webcamArea_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* speechArea_ = nullptr;
    design::TextEditor* transcript_ = nullptr;
    QLabel* notesTitle_ = nullptr;
    design::TextEditor* notes_ = nullptr;
    RecordButton* record_ = nullptr;
    QLabel* elapsed_ = nullptr;
    design::Progress* meter_ = nullptr;
    design::Button* copy_ = nullptr;
    design::Button* show_ = nullptr;
    QLabel* error_ = nullptr;
};

class RecorderWindow {
  public:
    explicit RecorderWindow(RecorderSinks sinks = {},
                            std::function<void(const std::vector<Path>&)> reveal = {});
    ~RecorderWindow();

    // Switches to `mode` when it names one and nothing records, makes the window the first time,
    // fits and centres it, and brings it to the front.
    void show(const QString& mode = {});
    RecorderModel& model() { return *model_; }
    QWidget* window() const { return window_.get(); }
    RecorderView* view() const { return view_; }

    // Called when the person closed the window, after the recording and camera were stopped.
    std::function<void()> onClosed;

  private:
    Scheduler scheduler_;
    std::unique_ptr<RecorderModel> model_;
    std::function<void(const std::vector<Path>&)> reveal_;
    std::unique_ptr<QWidget> window_;
    RecorderView* view_ = nullptr;
};

}  // namespace quorvant::app
