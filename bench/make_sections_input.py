#!/usr/bin/env python3
"""Writes the input of a large run for timing the newsgroup directory and the
posting statistics: a gateway database of many records, a post log of many
data lines and an exclusion file of many names (or an empty one).

    bench/make_sections_input.py DIRECTORY [--records N] [--post-lines N]
                                 [--exclusions N] [--empty-exclusions]

Then, in DIRECTORY:  time tervalis TERVALIS.CFG
"""

import argparse
import os


def database_record(number, newsgroup, conference):
    block = bytearray(b" " * 252)
    number_bytes = str(number % 100000).rjust(5).encode()
    block[0:5] = number_bytes
    block[5:5 + len(newsgroup)] = newsgroup.encode()
    block[166:180] = conference.encode().ljust(14, b"\0")
    return bytes(block)


def post_log_line(number, conference, newsgroup, count):
    line = bytearray(b" " * 75)
    line[0:5] = str(number % 100000).rjust(5).encode()
    line[6:6 + len(conference)] = conference.encode()
    line[20:20 + len(newsgroup)] = newsgroup.encode()
    count_text = str(count).encode()
    line[75 - len(count_text):75] = count_text
    return bytes(line)


def newsgroup(index):
    return "alt.bench.group.%06d" % index


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory")
    parser.add_argument("--records", type=int, default=100000)
    parser.add_argument("--post-lines", type=int, default=100000)
    parser.add_argument("--exclusions", type=int, default=10000)
    parser.add_argument("--empty-exclusions", action="store_true")
    options = parser.parse_args()

    os.makedirs(options.directory, exist_ok=True)

    def path(name):
        return os.path.join(options.directory, name)

    with open(path("TERVALIS.CFG"), "wb") as out:
        out.write(b"\r\n".join([b"NET", b"UUPCB.DBF", b"LEAVE.OUT", b"0", b"Bench BBS", b"", b"REPORT.PCB", b"Y",
                                b"POSTLOG"]) + b"\r\n")
    with open(path("NET"), "wb"):
        pass

    with open(path("UUPCB.DBF"), "wb") as out:
        out.write(b"L" * 450)
        for index in range(options.records):
            out.write(database_record(100 + index, newsgroup(index), "CONF %d" % (index % 1000)))

    with open(path("POSTLOG"), "wb") as out:
        out.write(b"UUPCB post log\r\nBench run\r\n\r\nConf# Conference    Newsgroup\r\n-----\r\n")
        for index in range(options.post_lines):
            out.write(post_log_line(100 + index, "CONF %d" % (index % 1000), newsgroup(index), index % 500) + b"\r\n")

    # Half of the names are listed (upper-cased, every other record of the
    # first part), half name nothing in the database or the post log.
    with open(path("LEAVE.OUT"), "wb") as out:
        if not options.empty_exclusions:
            for index in range(options.exclusions):
                name = newsgroup(index * 2) if index % 2 == 0 else "no.such.group.%06d" % index
                out.write(name.upper().encode() + b"\r\n")


if __name__ == "__main__":
    main()
