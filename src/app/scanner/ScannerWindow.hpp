// The scanner window: pickers for the scanner and the scan settings, the "Scan" button, the
// status line and "Show" for the last result. Made at the first show(); closing hides it, ends
// the scanner session and stops looking for scanners, and tells its owner, which may free it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/design/Controls.hpp"
#include "app/scanner/ScannerModel.hpp"

class QLabel;
class QVBoxLayout;

namespace quorvant::app {

class ScannerView : public QWidget {
  public:
    ScannerView(ScannerModel& model, std::function<void(const std::vector<Path>&)> reveal,
                QWidget* parent = nullptr);

    // Brings every part in line with the model.
    void refresh();

    // The window's parts, for tests.
    QWidget* searchingRow() const { return searching_; }
    QWidget* spinner() const { return spinner_; }
    QWidget* sourceRow() const { return sourceRow_; }
    design::Picker* picker(const QString& label) const;
    design::Progress* progress() const { return progress_; }
    design::Button* scanButton() const { return scanButton_; }
    design::Button* showButton() const { return showButton_; }
    QString statusText() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* addRow(QVBoxLayout* column, const QString& label, design::Picker* picker);
    void rebuildScannerPicker();

    ScannerModel& model_;
    std::function<void(const std::vector<Path>&)> reveal_;
    QWidget* searching_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* searchingText_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* scannerRow_ = nullptr;
    QWidget* sourceRow_ = nullptr;
    design::Picker* scannerPicker_ = nullptr;
    std::vector<design::Picker::Option> scannerOptions_;
    std::vector<std::pair<QString, design::Picker*>> pickers_;
    design::Progress* progress_ = nullptr;
    QLabel* status_ = nullptr;
    design::Button* showButton_ = nullptr;
    design::Button* scanButton_ = nullptr;
};

class ScannerWindow {
  public:
    explicit ScannerWindow(ScannerSinks sinks = {},
                           std::function<void(const std::vector<Path>&)> reveal = {});
    ~ScannerWindow();

    // Starts looking for scanners, makes the window the first time (centred), and brings it to
    // the front.
    void show();
    ScannerModel& model() { return *model_; }
    QWidget* window() const { return window_.get(); }
    ScannerView* view() const { return view_; }

    // Called when the person closed the window, after the session ended; the window may be
    // deleted from here on (not from inside the call).
    std::function<void()> onClosed;

  private:
    std::unique_ptr<ScannerModel> model_;
    std::function<void(const std::vector<Path>&)> reveal_;
    std::unique_ptr<QWidget> window_;
    ScannerView* view_ = nullptr;
};

}  // namespace quorvant::app
