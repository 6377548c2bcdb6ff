#pragma once
// The two things a global shortcut starts. Each returns at once; the work runs on its own
// thread and gives way when another capture, save or save dialog holds `busy`, with a notice
// unless the work under way answers the press (capture/shot.h, output/full_save.h).
#include "app/shared.h"

namespace kelvo {

void shortcut_takes_shot(App& app);
void shortcut_saves_screen(App& app);

}  // namespace kelvo
