#include "driver/run_context.h"

#include "driver/run_diagnostics.h"

namespace tervalis {

run_context::run_context() {
  exclusions.role = exclusion_file_role;
  files.report_notices_to([this](const channel_table::notice& notice) { notices.push_back(notice); });
}

}  // namespace tervalis
