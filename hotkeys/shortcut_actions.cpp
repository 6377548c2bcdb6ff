#include "hotkeys/shortcut_actions.h"

namespace kelvo {

// The shot flow and the full-screen save are still being written; until then a press
// is recognised but starts nothing.
void shortcut_takes_shot(App&) {}
void shortcut_saves_screen(App&) {}

}  // namespace kelvo
