#!/usr/bin/env python3
"""hang-up-test-terminal.py LINE FILE OFFSET TEXT

Types LINE into an interactive shell on a pseudo-terminal of its own, as an
administrator does in an SSH session, waits (at most two minutes) until FILE
holds TEXT after its first OFFSET bytes, then closes the terminal as a
log-out does: the shell and its terminal's processes get the hang-up. Exits
0 once the shell has ended, 1 (with what the terminal showed) when TEXT never
came or the shell outlived its terminal.
"""
import os
import pty
import select
import sys
import time


def main():
    line, path, offset, text = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
    shown = bytearray()

    def drain(wait):
        # What the terminal shows is read, so no writer to it ever blocks.
        while select.select([fd], [], [], wait)[0]:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            shown.extend(chunk[-65536:])
            wait = 0

    os.write(fd, (line + "\n").encode())
    deadline = time.monotonic() + 120
    found = False
    while time.monotonic() < deadline and not found:
        drain(0.1)
        try:
            with open(path, "rb") as f:
                f.seek(offset)
                found = text.encode() in f.read()
        except OSError:
            pass
    if not found:
        sys.stderr.write("%s never said \"%s\"; the terminal showed:\n%s\n" % (path, text, shown.decode(errors="replace")))
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        return 1
    os.close(fd)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.waitpid(pid, os.WNOHANG)[0]:
            return 0
        time.sleep(0.05)
    sys.stderr.write("the shell still runs 30 s after its terminal was closed\n")
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return 1


if __name__ == "__main__":
    sys.exit(main())
