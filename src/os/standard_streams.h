// Standard input, output and error that the caller left closed.
//
// A run started with descriptor 0, 1 or 2 closed would get that number for
// the first file it opens: the report could then take the screen's output
// or the messages of standard error. The careful daemon's answer: at start,
// every one of the three that is closed is opened on /dev/null.
#ifndef TERVALIS_OS_STANDARD_STREAMS_H
#define TERVALIS_OS_STANDARD_STREAMS_H

namespace tervalis {

// Opens each of descriptors 0-2 that is closed on /dev/null (reading and
// writing). Raises nothing: where /dev/null cannot be opened the descriptor
// stays closed.
void open_closed_standard_streams();

}  // namespace tervalis

#endif
