#!/usr/bin/env python3
"""One byte of an installer changed, in a part that verify names, for the maintainer's tests.

usage: change_byte.py IN PART OUT [ENTRY]
  PART  headers    the file header's TimeDateStamp
        code       a byte of the .text section's data
        form       the stored form's class name (TForm1), outside the payload
        entry      a byte inside ENTRY's bytes as the installer carries them (ENTRY: the file)
        signature  a byte inside the certificate table of a signed installer
Prints the offset of the byte changed.
"""
import struct
import sys


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    source, part, out = sys.argv[1:4]
    data = bytearray(open(source, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    coff = pe + 4
    sections = struct.unpack_from("<H", data, coff + 2)[0]
    optional = coff + 20
    optional_size = struct.unpack_from("<H", data, coff + 16)[0]
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    raw = {}
    for i in range(sections):
        header = optional + optional_size + 40 * i
        name = bytes(data[header:header + 8]).rstrip(b"\0").decode()
        raw[name] = struct.unpack_from("<I", data, header + 20)[0]
    if part == "headers":
        at = coff + 4
    elif part == "code":
        at = raw[".text"] + 0x100
    elif part == "form":
        at = data.index(b"\x06TForm1") + 6
    elif part == "entry":
        entry = open(sys.argv[4], "rb").read()
        at = data.index(entry[:64]) + len(entry) // 2
    elif part == "signature":
        table_at, table_size = struct.unpack_from("<II", data, directories + 8 * 4)
        if table_size == 0:
            sys.exit("change_byte: %s is not signed" % source)
        at = table_at + table_size // 2
    else:
        sys.exit(__doc__)
    data[at] ^= 0x01
    open(out, "wb").write(data)
    print(at)


main()
