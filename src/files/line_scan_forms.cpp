#include "files/line_scan_forms.h"

#include "files/line_scan_avx2.h"

namespace tervalis {

bool processor_has_wide_scan() {
#if defined(__aarch64__)
  return true;  // Advanced SIMD is part of every ARM64 processor
#else
  return processor_has_avx2();
#endif
}

namespace {

bool wide_in_use = processor_has_wide_scan();

}  // namespace

void choose_line_scan(line_scan_form form) {
  wide_in_use = form != line_scan_form::sixteen_bytes && processor_has_wide_scan();
}

bool line_scan_uses_wide() { return wide_in_use; }

}  // namespace tervalis
