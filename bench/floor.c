/* The floor a run cannot go below: each input read once in 64 KiB reads,
 * its line ends counted, and the report's size written in 512-byte
 * O_APPEND writes, as the report's flush rule requires.
 *
 *   floor REPORT_BYTES OUTPUT INPUT...
 *
 * Prints the line ends counted, so that the count is not optimised away. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { read_size = 64 * 1024, write_size = 512 };

static long count_line_ends(const char* path) {
  static char buffer[read_size];
  int descriptor = open(path, O_RDONLY);
  if (descriptor < 0) {
    perror(path);
    exit(1);
  }
  long line_ends = 0;
  for (;;) {
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0) {
      perror(path);
      exit(1);
    }
    if (got == 0) break;
    const char* at = buffer;
    const char* end = buffer + got;
    while ((at = memchr(at, '\n', (size_t)(end - at))) != NULL) {
      ++line_ends;
      ++at;
    }
  }
  close(descriptor);
  return line_ends;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: floor REPORT_BYTES OUTPUT INPUT...\n");
    return 2;
  }
  long long report_bytes = atoll(argv[1]);
  long line_ends = 0;
  for (int index = 3; index < argc; ++index) line_ends += count_line_ends(argv[index]);

  int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0666);
  if (output < 0) {
    perror(argv[2]);
    return 1;
  }
  static char block[write_size];
  memset(block, ' ', sizeof block);
  while (report_bytes > 0) {
    size_t count = report_bytes < write_size ? (size_t)report_bytes : write_size;
    if (write(output, block, count) != (ssize_t)count) {
      perror(argv[2]);
      return 1;
    }
    report_bytes -= (long long)count;
  }
  close(output);
  printf("%ld\n", line_ends);
  return 0;
}
