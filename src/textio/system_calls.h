// The POSIX calls the file layer and the database routines make, in one
// place.
//
// Every open, read, write and close of a data file goes through these
// wrappers. In a build with TERVALIS_IO_FAULTS they are a test seam: when the
// environment variable TERVALIS_FAIL_AT holds N, the Nth call (counting
// opens, reads, writes and closes together, from 1) fails with the errno in
// TERVALIS_FAIL_ERRNO (default EIO) without doing anything. In a normal build
// they are the plain calls.
#ifndef TERVALIS_TEXTIO_SYSTEM_CALLS_H
#define TERVALIS_TEXTIO_SYSTEM_CALLS_H

#include <sys/types.h>

namespace tervalis::system_calls {

// As open(2); retried on EINTR.
int open_file(const char* path, int flags, mode_t mode = 0666);
// As read(2); retried on EINTR.
ssize_t read_file(int descriptor, void* buffer, size_t count);
// As write(2); retried on EINTR.
ssize_t write_file(int descriptor, const void* buffer, size_t count);
// As close(2).
int close_file(int descriptor);

// How many calls the seam has counted so far (0 in a normal build).
long calls_counted();

}  // namespace tervalis::system_calls

#endif
