// Every question the program asks shows above all of its windows, those kept above others (the
// recorder) included: a question under a window that stays on top would wait where nobody sees it.
#pragma once

namespace quorvant::app {

// From now on every dialog of this process (a question, a file or colour chooser) is kept above
// other windows while it shows. Once per process, after the application is made.
void keepQuestionsInFront();

}  // namespace quorvant::app
