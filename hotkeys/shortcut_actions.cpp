/*
 * Maps each shortcut to its starter; the capture begins with zero delay.
 */
#include "hotkeys/shortcut_actions.h"

#include "capture/shot.h"
#include "output/full_save.h"

namespace kelvo {

void shortcut_takes_shot(App& app) { start_capture(app, 0); }

void shortcut_saves_screen(App& app) { start_full_save(app); }

}  // namespace kelvo
