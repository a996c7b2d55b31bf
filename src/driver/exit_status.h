// The exit statuses of tervalis, owned by the run sequence that returns them.
#ifndef TERVALIS_DRIVER_EXIT_STATUS_H
#define TERVALIS_DRIVER_EXIT_STATUS_H

namespace tervalis {

inline constexpr int exit_completed = 0;  // the run completed (or --help, --version)
inline constexpr int exit_failed = 1;     // the run ended in the error trap
inline constexpr int exit_usage = 2;      // no argument: the usage screen was shown

}  // namespace tervalis

#endif
