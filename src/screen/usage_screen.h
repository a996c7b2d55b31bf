// The usage screen: the command syntax and the configuration file's lines.
//
// Draws on the screen model only; reads and writes no file. Returns; the
// driver then ends the run with the usage status (or 0 for a help request).
#ifndef TERVALIS_SCREEN_USAGE_SCREEN_H
#define TERVALIS_SCREEN_USAGE_SCREEN_H

namespace tervalis {

class screen;

// Paints the three panels and their texts and leaves the cursor at row 24,
// column 1 in colours 7 on 0.
void usage_screen(screen& display);

}  // namespace tervalis

#endif
