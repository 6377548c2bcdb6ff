#include "hotkeys/shortcut_actions.h"

#include "capture/shot.h"

namespace kelvo {

void shortcut_takes_shot(App& app) { start_capture(app, 0); }

// The full-screen save is still being written; until then its press starts nothing.
void shortcut_saves_screen(App&) {}

}  // namespace kelvo
