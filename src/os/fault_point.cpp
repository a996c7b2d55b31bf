#include "os/fault_point.h"

#include <cerrno>
#include <cstdlib>

#ifdef TERVALIS_IO_FAULTS
#include <cstring>
#endif

#include "os/system_calls.h"

namespace tervalis::system_calls {

#ifdef TERVALIS_IO_FAULTS
namespace {

// The names a test may give in TERVALIS_FAIL_ERRNO instead of a number.
struct errno_name {
  const char* name;
  int value;
};

constexpr errno_name errno_names[] = {
#ifdef EDQUOT
    {"EDQUOT", EDQUOT},
#endif
    {"EIO", EIO},
    {"ENOSPC", ENOSPC},
    {"EFBIG", EFBIG},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"ENOENT", ENOENT},
    {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},
    {"EROFS", EROFS},
    {"EMFILE", EMFILE},
    {"ENFILE", ENFILE},
    {"ETXTBSY", ETXTBSY},
    {"ENAMETOOLONG", ENAMETOOLONG},
    {"ELOOP", ELOOP},
    {"EBADF", EBADF},
    {"EINVAL", EINVAL},
    {"EPIPE", EPIPE},
    {"EAGAIN", EAGAIN},
    {"ENOMEM", ENOMEM},
    {"ENXIO", ENXIO},
    {"ENODEV", ENODEV},
    {"EBUSY", EBUSY},
    {"ETIMEDOUT", ETIMEDOUT},
};

long positive_number(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return 0;
  return value;
}

int errno_from_text(const char* text) {
  if (long number = positive_number(text); number > 0) return static_cast<int>(number);
  if (text != nullptr) {
    for (const errno_name& entry : errno_names) {
      if (std::strcmp(entry.name, text) == 0) return entry.value;
    }
  }
  return EIO;
}

// What the test asked for, read from the environment at the first call.
// The seam is process-wide by nature: it stands in for the operating
// system, which is process-wide too.
struct fault_plan {
  long fail_at = 0;  // 0: never fail
  int error = EIO;
  long counted = 0;
};

fault_plan& plan() {
  static fault_plan the_plan = [] {
    fault_plan made;
    made.fail_at = positive_number(std::getenv("TERVALIS_FAIL_AT"));
    made.error = errno_from_text(std::getenv("TERVALIS_FAIL_ERRNO"));
    return made;
  }();
  return the_plan;
}

}  // namespace

bool fault_now() {
  fault_plan& current = plan();
  ++current.counted;
  if (current.counted != current.fail_at) return false;
  errno = current.error;
  return true;
}

long calls_counted() { return plan().counted; }
#else
long calls_counted() { return 0; }
#endif

}  // namespace tervalis::system_calls
