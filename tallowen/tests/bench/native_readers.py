#!/usr/bin/python3
"""Native readers of the same documents, for the scan benchmark: Debian's
python3-olefile opening each compound file and reading its property streams,
and cat reading the files' bytes. Prints one line per reader; with a third
argument, also writes them to that file when done (a program under Wine
cannot wait for a native process)."""
import os
import subprocess
import sys
import time


def files_under(root):
    return [os.path.join(d, f) for d, _, names in os.walk(root) for f in names]


def main():
    lines = []
    report(lines)
    if len(sys.argv) > 2:
        with open(sys.argv[2] + ".part", "w") as out:
            out.write("".join(line + "\n" for line in lines))
        os.rename(sys.argv[2] + ".part", sys.argv[2])
    else:
        print("\n".join(lines))


def report(lines):
    root = sys.argv[1]
    files = files_under(root)
    try:
        import olefile
    except ImportError:
        lines.append("python3-olefile: not installed (scripts/setup installs it)")
        olefile = None
    if olefile:
        start = time.perf_counter()
        for path in files:
            ole = olefile.OleFileIO(path)
            for stream in ("\x05DocumentSummaryInformation", "CustomPropertyVariableInfo"):
                if ole.exists(stream):
                    ole.openstream(stream).read()
            if ole.exists("\x05DocumentSummaryInformation"):
                ole.getproperties("\x05DocumentSummaryInformation")
            ole.close()
        elapsed = time.perf_counter() - start
        lines.append("%-66s %6d documents in %6.2f s, %8.0f documents/s"
                     % ("python3-olefile (open, both streams, first section parsed)", len(files), elapsed,
                        len(files) / elapsed))
    start = time.perf_counter()
    subprocess.run(["xargs", "-0", "cat"], input="\0".join(files).encode(), stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    lines.append("%-66s %6d documents in %6.2f s, %8.0f documents/s"
                 % ("cat (the files' bytes only)", len(files), elapsed, len(files) / elapsed))


if __name__ == "__main__":
    main()
