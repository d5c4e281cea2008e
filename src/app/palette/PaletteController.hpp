// The command palette's window: a frameless panel that stays above other windows on every
// workspace, opens centred on the screen under the pointer, routes the palette's keys to the
// model, grows and shrinks with the rows, and closes when it loses the keyboard.
#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/PortalSetting.hpp"
#include "app/SearchPanel.hpp"
#include "app/palette/PaletteModel.hpp"

namespace quorvant::app {

class PaletteView;

// The panel's frame for `count` rows on a screen whose usable area is `available`: 640 wide,
// centred, its top two ninths of the usable height below the usable top.
QRect paletteFrame(const QRect& available, int count);

class PaletteController : public SearchPanelController {
  public:
    explicit PaletteController(std::shared_ptr<PaletteClipboard> clipboard,
                               PaletteScheduler scheduler = {},
                               PaletteCatalog catalog = PaletteCatalog::registry());
    ~PaletteController() override;

    PaletteModel& model() { return *model_; }
    PaletteView* view() const { return view_; }

    // Captures the clipboard, positions the panel under the pointer and gives it the keyboard.
    void show() override;
    bool handleKey(QKeyEvent* key) override;
    // Status changes fade unless the desktop asks for reduced motion.
    void setReduceMotion(bool reduce);
    bool reduceMotion() const { return reduceMotion_; }
    // Told each value the setting takes, for the other windows that follow it.
    std::function<void(bool)> onReduceMotionChanged;
    // Reads whether the desktop asks for reduced motion (GNOME's enable-animations off, through
    // the settings portal) and follows changes of it from then on; animations stay on when
    // nothing answers.
    void followDesktopMotion();

  private:
    void position();
    void resize(int count);

    std::unique_ptr<PaletteModel> model_;
    PaletteView* view_ = nullptr;
    bool reduceMotion_ = false;
    std::unique_ptr<PortalSetting> animations_;
};

}  // namespace quorvant::app
