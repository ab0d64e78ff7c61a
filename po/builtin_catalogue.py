#!/usr/bin/env python3
"""Writes a catalogue (<language>.po) as C++ initializers, {"english", "translation"},
for programs built where there is no gettext. Entries without a translation, fuzzy
ones and the header are left out, as gettext leaves them."""
import sys


def unquote(line):
    text = line.strip()
    assert text.startswith('"') and text.endswith('"'), line
    return text[1:-1].encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def entries(path):
    entry, key, fuzzy = {}, None, False
    for line in list(open(path, encoding="utf-8")) + [""]:
        if line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        elif line.startswith("msgid ") or line.startswith("msgstr "):
            key, rest = line.split(" ", 1)
            if key == "msgid" and "msgstr" in entry:
                yield entry, fuzzy
                entry, fuzzy = {}, False
            entry[key] = unquote(rest)
        elif line.startswith('"') and key:
            entry[key] += unquote(line)
        elif not line.strip():
            key = None
    if "msgstr" in entry:
        yield entry, fuzzy


def literal(text):
    # Octal escapes for every byte beyond ASCII: they never run on into a next digit.
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif 0x20 <= byte < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def main(po, output):
    lines = ["// Written from %s at build time; not to be edited." % po.rsplit("/", 1)[-1]]
    for entry, fuzzy in entries(po):
        if entry["msgid"] and entry["msgstr"] and not fuzzy:
            lines.append("{%s, %s}," % (literal(entry["msgid"]), literal(entry["msgstr"])))
    with open(output, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
