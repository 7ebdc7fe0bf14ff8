#!/usr/bin/env python3
"""Rewrites a settings archive as other tools and editors leave it.

Usage: rezip.py WAY SOURCE TARGET DONE

Reads SOURCE with zipfile, writes TARGET the way WAY names, then writes
"ok" (or the error) into DONE: a native process started from Wine is not
waited for, so the caller polls for DONE.
"""
import sys
import traceback
import zipfile

MANIFEST = "QZSettings.txt"


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def cr(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r")


# way: (rename entry, change bytes of entry, compression)
def manifest_only(change):
    return lambda name, data: change(data) if name == MANIFEST else data


def registry_only(change):
    return lambda name, data: change(data) if name.endswith("/registry.txt") else data


WAYS = {
    "manifest-crlf": (None, manifest_only(crlf), zipfile.ZIP_DEFLATED),
    "manifest-cr": (None, manifest_only(cr), zipfile.ZIP_STORED),
    "manifest-bom": (None, manifest_only(lambda d: b"\xef\xbb\xbf" + d), zipfile.ZIP_STORED),
    "manifest-bom-crlf-no-final": (None, manifest_only(lambda d: b"\xef\xbb\xbf" + crlf(d).rstrip(b"\r\n")),
                                   zipfile.ZIP_DEFLATED),
    "manifest-no-final": (None, manifest_only(lambda d: d.rstrip(b"\n")), zipfile.ZIP_STORED),
    "manifest-blanks": (None, manifest_only(lambda d: d.replace(b"\n", b"  \t\n")), zipfile.ZIP_STORED),
    "dot-slash": (lambda n: "./" + n, None, zipfile.ZIP_DEFLATED),
    "registry-crlf": (None, registry_only(crlf), zipfile.ZIP_DEFLATED),
    "registry-crlf-no-final": (None, registry_only(lambda d: crlf(d).rstrip(b"\r\n")), zipfile.ZIP_STORED),
    "top-folder": (lambda n: "Saved settings/" + n, None, zipfile.ZIP_DEFLATED),
    "everything": (lambda n: "./" + n, lambda name, data: registry_only(crlf)(name, manifest_only(crlf)(name, data)),
                   zipfile.ZIP_DEFLATED),
    "manifest-garbled": (None, manifest_only(lambda d: d.replace(b"QZSETTINGS", b"QZSETTLING")), zipfile.ZIP_STORED),
}


def main():
    way, source, target, done = sys.argv[1:5]
    try:
        rename, change, compression = WAYS[way]
        with zipfile.ZipFile(source) as src:
            items = [(info.filename, src.read(info)) for info in src.infolist()]
        with zipfile.ZipFile(target, "w", compression) as out:
            if rename and rename("") == "./":
                out.writestr("./", b"")  # the root's own entry, as tar-family tools write it
            if rename and rename("").endswith("/") and rename("") != "./":
                out.writestr(rename(""), b"")
            for name, data in items:
                out.writestr(rename(name) if rename else name, change(name, data) if change else data)
        result = "ok"
    except Exception:
        result = traceback.format_exc()
    with open(done, "w") as f:
        f.write(result)


main()
