#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into corpus/NAME/: small files made here, each a case
worth starting from (a PSF that lies about its sizes, a gzip bomb, names with every byte).
Run it again after changing it; scripts/fuzz runs each target on its folder."""
import gzip
import os
import random
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def psf1(height, glyphs512=False, table=None, cut=0):
    mode = (1 if glyphs512 else 0) | (2 if table is not None else 0)
    count = 512 if glyphs512 else 256
    data = bytes([0x36, 0x04, mode, height]) + bytes((g * 7 + r) & 0xFF for g in range(count) for r in range(height))
    if table is not None:
        data += table
    return data[: len(data) - cut] if cut else data


def psf2(width, height, count, flags=0, table=b"", size=None, header=32, pad=0, extra=b""):
    per = (width + 7) // 8 * height
    hdr = struct.pack("<8I", 0x864AB572, 0, header, flags, count, per if size is None else size, height, width)
    hdr += bytes(pad)
    return hdr + bytes((i * 13) & 0xFF for i in range(per * count)) + table + extra


# PSF 1: plain, with a table of u16 characters per glyph, and lying in every field.
t1 = b"".join(struct.pack("<H", 0x41 + g) + b"\xfe\xff\x01\x03" + b"\xff\xff" for g in range(256))
write("psffont", "psf1-plain", psf1(8))
write("psffont", "psf1-table", psf1(16, table=t1))
write("psffont", "psf1-512", psf1(14, glyphs512=True))
write("psffont", "psf1-table-cut", psf1(16, table=t1[:100]))
write("psffont", "psf1-short-glyphs", psf1(16, cut=300))
write("psffont", "psf1-height-0", psf1(0))
write("psffont", "psf1-height-255", psf1(255)[:2000])
# PSF 2: plain, with a UTF-8 table (sequences included), and lying sizes.
t2 = b"".join(chr(0x2500 + g).encode() + b"\xfe" + "e\u0301".encode() + b"\xff" for g in range(64))
write("psffont", "psf2-plain", psf2(8, 16, 64))
write("psffont", "psf2-table", psf2(9, 16, 64, flags=1, table=t2))
write("psffont", "psf2-wide", psf2(32, 64, 4))
write("psffont", "psf2-count-lies", psf2(8, 16, 65536)[:4096])
write("psffont", "psf2-size-lies", psf2(8, 16, 64, size=15))
write("psffont", "psf2-header-lies", psf2(8, 16, 4, header=0xFFFFFFF0))
write("psffont", "psf2-long-header", psf2(8, 8, 4, flags=1, header=40, pad=8, table=b"x\xff"))
write("psffont", "psf2-bad-utf8", psf2(8, 8, 4, flags=1, table=b"\xc3\xff\xf8\x80\xff\xe2\x82"))
write("psffont", "psf2-table-more-glyphs", psf2(8, 8, 2, flags=1, table=b"a\xffb\xffc\xffd\xff"))
# Compressed: a good font, one cut short, and a bomb (a few KiB that would inflate far past
# anything a console font needs; the reader must stop early).
write("psffont", "gzip-psf2", gzip.compress(psf2(9, 16, 64, flags=1, table=t2), mtime=0))
write("psffont", "gzip-cut", gzip.compress(psf1(16, table=t1), mtime=0)[:500])
bomb = zlib.compressobj(9, zlib.DEFLATED, 31)
write("psffont", "gzip-bomb", bomb.compress(b"\x36\x04\x00\x10" + bytes(16 << 20)) + bomb.flush())
write("psffont", "gzip-two-members", gzip.compress(b"\x36\x04", mtime=0) + gzip.compress(psf1(8)[2:], mtime=0))

# The settings record: twelve bytes, or twice that (bytes, then field values).
rng = random.Random(437)
write("settingsrecord", "zero", bytes(12))
write("settingsrecord", "typical", struct.pack("<4h4B", 100, 80, 800, 600, 12, 0, 1, 0))
write("settingsrecord", "extremes", struct.pack("<4h4B", -32768, 32767, -1, 0, 255, 255, 2, 255))
for i in range(4):
    write("settingsrecord", f"random-{i}", bytes(rng.randrange(256) for _ in range(24)))
write("settingsrecord", "short", b"\x01\x02\x03")

# File names: every byte value 0x01-0xFF but '/', as one name and as paths; DOS names;
# UTF-8 cut short, overlong, surrogates.
every = bytes(b for b in range(1, 256) if b != 0x2F)
write("nativepath", "every-byte", every)
write("nativepath", "every-byte-path", b"/tmp/" + every[:127] + b"/" + every[127:])
write("nativepath", "dos-name", b"NFO\x8e.TXT")
# U+18480 in UTF-16 is D821 DC80: the low half of a pair in the escapes' range.
write("nativepath", "pair-low-half-in-escape-range", "\U00018480.\U0001F604".encode())
write("nativepath", "byte-order-marks", b"\xef\xbb\xbfname\x80\xef\xbb\xbf.nfo")
write("nativepath", "utf8-mix", "Grüße/日本語/😀".encode() + b"\xc3\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf")
write("nativepath", "utf16-escapes", "a\udc8e\ud83d\ude00\udcff\ud800z".encode("utf-16-le", "surrogatepass"))

# The clipboard: bytes with every value and line break, and text with odd characters.
write("clipboardtext", "every-byte", b"\x00" + bytes(range(256)))
write("clipboardtext", "line-breaks", b"\x01" + b"a\r\nb\nc\rd\r\r\n\n\r\x00\t")
write("clipboardtext", "box-art", b"\x02" + "░▒▓█╔═╗║╚╝◙♪".encode("utf-16-le"))
write("clipboardtext", "surrogates", b"\x00" + "\ud83d\ude00\ud800x\udc00\r\n".encode("utf-16-le", "surrogatepass"))

# The document: scripts of a few steps each (the target reads its own choices from them).
for i in range(6):
    write("lineindex", f"script-{i}", bytes(rng.randrange(256) for _ in range(64 + 96 * i)))
write("lineindex", "line-breaks", (b"\r\n\r\x0a" * 40) + bytes(range(256)))


# ANSI art: a header (width, flags, split point, edit point and size, checkpoint spacing; see
# ansi_fuzz.cpp), then the art.
def ansi_seed(art, width=80, flags=0, split=0, edit_at=0, edit=0x31, source=0, spacing=7):
    return struct.pack("<HBHHBBB", width - 1, flags, split, edit_at, edit, source, spacing) + art


def sauce_record(title=b"Seed", width=80, rows=25, comments=0, flags=0, data_type=1, file_type=1):
    r = b"SAUCE00" + title.ljust(35) + b"Author".ljust(20) + b"Group".ljust(20) + b"20260101"
    r += struct.pack("<IBBHHHHBB", 0, data_type, file_type, width, rows, 0, 0, comments, flags)
    return r + b"IBM VGA".ljust(22, b"\0")


def comment_block(lines):
    return b"COMNT" + b"".join(line.ljust(64) for line in lines)


esc = b"\x1b["
write("ansi", "sgr", ansi_seed(esc + b"0;1;31;44mRED" + esc + b"5;7mX" + esc + b"22;25;27;39;49mY\r\n"))
write("ansi", "cursor-moves", ansi_seed(esc + b"5;10HA" + esc + b"2AB" + esc + b"3BC" + esc + b"4CD"
                                        + esc + b"9DE" + esc + b"sF" + esc + b"20;1fG" + esc + b"uH"
                                        + esc + b"1KI" + esc + b"0JJ" + esc + b"2JK", split=9, edit_at=12))
write("ansi", "rgb-colours", ansi_seed(esc + b"1;255;128;0tA" + esc + b"0;10;20;30tB" + esc + b"1;999;0;0tC",
                                       width=40, flags=2, split=5))
write("ansi", "truncated-sequence", ansi_seed(b"AB\tC" + esc, split=5, edit_at=4))
write("ansi", "many-digits", ansi_seed(esc + b"1" * 5000 + b";" + b"9" * 3000 + b"HZ" + esc + b";" * 40 + b"m*",
                                       split=2500))
write("ansi", "private-and-broken", ansi_seed(esc + b"?7hA" + esc + b"12\x01B\x1bXC" + esc + b"!pD"))
write("ansi", "wrap-narrow", ansi_seed(b"ABCDEFG\r\nHI" + esc + b"99C*" + esc + b"999;999H#", width=3, split=4))
write("ansi", "wide", ansi_seed(esc + b"1;4096H" + b"x" * 10 + b"\n" * 20 + b"y", width=4096, flags=3))
write("ansi", "sub-ends", ansi_seed(b"A\x1aB" + esc + b"2J", edit_at=1, edit=0x01))
write("ansi", "with-sauce", ansi_seed(esc + b"5;41mB\x1a" + comment_block([b"one"]) + sauce_record(width=40, comments=1, flags=1),
                                      flags=2, edit_at=8, split=8))

art = esc + b"31mART\x1a"
write("sauce", "plain", art + sauce_record())
write("sauce", "comments", art + comment_block([b"first", b"second line"]) + sauce_record(comments=2))
write("sauce", "count-lies", art + comment_block([b"one"]) + sauce_record(comments=200))
write("sauce", "count-past-start", comment_block([b"x"]) + sauce_record(comments=9))
write("sauce", "record-only", sauce_record(title=b"\xb0\xb1\xb2" * 12, width=65535, flags=7))
write("sauce", "wrong-version", art + b"SAUCE01" + sauce_record()[7:])
write("sauce", "short", b"SAUCE00" + bytes(40))
