// The usage screen: the command syntax and the configuration file's lines.
#ifndef TERVALIS_SCREEN_USAGE_SCREEN_H
#define TERVALIS_SCREEN_USAGE_SCREEN_H

namespace tervalis {

class screen;

// Paints the three panels and their texts and leaves the cursor at row 24,
// column 1 in colours 7 on 0. The caller then ends the run.
void usage_screen(screen& display);

}  // namespace tervalis

#endif
