// Every window of the program comes forward the same way, also when the user had minimised it.
#pragma once

class QWidget;

namespace quorvant::app {

// Clears the minimised state, shows and raises `window`, and makes it the active window unless
// `activate` is false (panels that leave the keyboard where it was).
void bringToFront(QWidget& window, bool activate = true);

}  // namespace quorvant::app
