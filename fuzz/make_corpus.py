#!/usr/bin/env python3
"""Writes the seed corpus: a few valid image files and block files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def num(v):
    return (" " if v >= 0 else "") + str(v) + " "


def field(typ, col, line, sheet0, length, names, req, high, low):
    return [typ, num(col), num(line), num(sheet0), num(length), names, req, high, low]


def image(pages, fields, head=None):
    recs = [head if head is not None else "*%d" % pages, num(len(fields))]
    for i in range(1, 20 * pages + 1):
        recs.append(("line %d %%%%%% ###" % i).ljust(80))
    for f in fields:
        recs += f
    return "".join(r + "\r\n" for r in recs).encode("latin-1")


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def scr_seeds():
    nb = "\x02"
    write("scr", "one_page_no_fields.img", image(1, []))
    write("scr", "checks.img", image(2, [
        field("A", 8, 1, 0, 3, "NAME      Type your name", "M", nb, nb),
        field("N", 20, 1, 1, 3, "AMOUNT", "O", "\x03LIMIT", "\x05"),
        field("D", 1, 21, 2, 10, "WHEN", "O", "\x04" "0010012", "1/1/88"),
        field("I", 30, 21, 3, 2, "COUNT", "M", "AB  CD  ", "@LIST@"),
        field("A", 40, 22, 4, 8, "CODE", "O", "C:\\CODES.EXT", "@VERIFY"),
        field("A", 50, 22, 5, 8, "PART", "D", "PARTS", "@RANGE"),
        field("A", 60, 23, 6, 8, "KEY", "O", "", "@UNIQUE"),
        field("D", 1, 40, 255, 10, "STAMP", "S", "", "2"),
    ]))
    old = ["OLD", " 3 ", '"' + "quoted".ljust(80) + '"', '"' + "x" * 79, "plain".ljust(80)]
    write("scr", "older_form.img", "".join(r + "\r\n" for r in old).encode("latin-1"))
    write("scr", "fields_only.img", image(0, [field("A", 1, 1, 0, 80, "ALL", "M", nb, nb)]) + b"\x1a")
    write("scr", "ten_pages.img", image(10, [field("N", 79, 200, 9, 2, "LAST", "O", "99", "-5")]))


def block(texts):
    data = bytearray(96)
    tail = bytearray()
    for off, text in texts.items():
        struct.pack_into("<HH", data, off, 96 + len(tail), len(text))
        tail += text
    struct.pack_into("<h", data, 22, 1)   # background colour
    struct.pack_into("<h", data, 30, 7)   # text colour
    struct.pack_into("<h", data, 42, 2)   # image mode
    struct.pack_into("<h", data, 44, 1)   # function code
    struct.pack_into("<h", data, 92, 1)   # image number
    return bytes(data + tail)


def handover_seeds():
    write("handover", "empty_block.bin", bytes(96))
    write("handover", "texts.bin", block({0: b"TEST;?;", 10: b"C:\\DATA", 18: b"LPT1:", 84: b"TEST"}))


def fld_seeds():
    write("fld", "names.fld", b"A ID\r\n BNAME\r\nABZIPCODE\r\nA1BAD\r\nIVLAST\r\n")
    write("fld", "odd_lines.fld", b"C 1234567890LONGER\r\n\r\nD\nE  small \x1aafter\r\n")
    write("fld", "many.fld", b"".join(b"A N%d\r\n" % i for i in range(1, 301)))


if __name__ == "__main__":
    scr_seeds()
    handover_seeds()
    fld_seeds()
