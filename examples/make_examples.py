#!/usr/bin/env python3
"""Writes the sample gateway files of this folder: NET, UUPCB.DBF, LEAVE.OUT
and POSTLOG. The output is fixed (seeded), so running it again changes
nothing. Run from anywhere: python3 examples/make_examples.py"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF = b"\r\n"


def net_line(date, start, end, host, sent, received, transferred, rate):
    # date 1-9, start 12-16, end 18-22, host 25-35, sent from 37, received
    # from 47, bytes from 56, and the rate in the last nine columns.
    return (f"{date:<9}  {start}-{end}  {host:<11} {sent:<9} {received:<8} "
            f"{transferred:<9}{rate:>6}cps")


def write_net(rng):
    hosts = ["uunet", "psi.net", "netcom.com", "uunet", "mindvox"]
    lines = []
    day, minute = 1, 21 * 60 + 4
    for run in range(30):
        duration = rng.randint(4, 31)
        sent = rng.randint(0, 260)
        received = rng.randint(40, 4800)
        rate = rng.choice([1180, 1420, 1560, 1604, 1611, 1650, 1688, 1702, 2400, 3120])
        transferred = received * rng.randint(1900, 2600)
        start = f"{minute // 60 % 24:02d}:{minute % 60:02d}"
        finish = minute + duration
        end = f"{finish // 60 % 24:02d}:{finish % 60:02d}"
        month_day = f"{day:02d}-Jul-94"
        lines.append(net_line(month_day, start, end, hosts[run % len(hosts)],
                              sent, received, transferred, rate))
        minute += rng.choice([6 * 60, 8 * 60, 12 * 60])
        if minute >= 24 * 60:
            minute -= 24 * 60
            day += 1
    with open(os.path.join(HERE, "NET"), "wb") as out:
        for line in lines:
            out.write(line.encode("ascii") + CRLF)


GROUPS = [
    (101, "rec.arts.books", "BOOK TALK"),
    (102, "comp.os.msdos.programmer", "DOS PROGRAM"),
    (103, "comp.dcom.modems", "MODEMS"),
    (104, "alt.bbs", "BBS CHAT"),
    (105, "comp.lang.c", "C LANGUAGE"),
    (106, "rec.humor.funny", "HUMOR"),
    (107, "sci.space.news", "SPACE"),
    (108, "junk", "JUNK"),
    (109, "control", "CONTROL"),
    (110, "comp.binaries.ibm.pc.d", "PC BINARIES"),
    (111, "alt.bbs.pcboard", "PCB SYSOPS"),
    (112, "news.announce.newusers", "NEW USERS"),
]


def write_database():
    # A leading block of 450 bytes that the report does not use, then one
    # block of 252 bytes per newsgroup.
    header = bytearray(b"\x03\x5e\x07\x04") + len(GROUPS).to_bytes(4, "little")
    header += (450).to_bytes(2, "little") + (252).to_bytes(2, "little")
    header += bytes(450 - len(header))
    blocks = bytearray()
    for number, newsgroup, conference in GROUPS:
        block = bytearray(b" " * 252)
        block[0:5] = f"{number:>5}".encode("ascii")
        block[5:55] = f"{newsgroup:<50}".encode("ascii")
        block[55:56] = b"Y"  # a flag the report does not read
        # The conference name is padded with NUL bytes, as the gateway does.
        block[166:180] = conference.encode("ascii").ljust(14, b"\0")
        blocks += block
    with open(os.path.join(HERE, "UUPCB.DBF"), "wb") as out:
        out.write(bytes(header) + bytes(blocks))


def write_exclusions():
    with open(os.path.join(HERE, "LEAVE.OUT"), "wb") as out:
        for name in ["junk", "CONTROL", "alt.test"]:
            out.write(name.encode("ascii") + CRLF)


def write_post_log(rng):
    header = [
        "UUPCB post log",
        "Mail run of 07-12-1994 05:04",
        "",
        "Conf# Conference    Newsgroup                                     Count",
        "----- ------------- --------------------------------------------- -----",
    ]
    rows = []
    for number, newsgroup, conference in GROUPS:
        if newsgroup == "comp.binaries.ibm.pc.d":
            continue
        count = rng.randint(0, 180)
        rows.append(f"{number:>5} {conference:<14}{newsgroup:<46}{count:>5}")
    with open(os.path.join(HERE, "POSTLOG"), "wb") as out:
        for line in header + rows:
            out.write(line.encode("ascii") + CRLF)


def main():
    rng = random.Random(1994)
    write_net(rng)
    write_database()
    write_exclusions()
    write_post_log(rng)


if __name__ == "__main__":
    main()
