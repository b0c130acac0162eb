#!/usr/bin/python3
"""Our tables against independent readers and writers.

    test_interop.py TABLE_TOOL SCRATCH_FOLDER [unittest arguments]

TABLE_TOOL is tests/tables/interop/table_tool (writes, dumps and appends
through the table library); SCRATCH_FOLDER is emptied first and every test
works in a fresh folder inside it.  The other side is python3-dbfread,
python3-dbf, or bytes laid out here by hand.
"""

import datetime
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import dbf
import dbfread

TOOL = None
SCRATCH = None

D = datetime.date
HUNGARIAN = "őűŐŰáéíóöüú ÁÉÍÓÖÜÚ"
CODE_PAGES = [(0x22, "cp852"), (0xC8, "cp1250")]


def memo_text(n):
    """The first n characters of the Hungarian text and CR LF, repeated (as table_tool makes it)."""
    unit = HUNGARIAN + "\r\n"
    return (unit * (n // len(unit) + 1))[:n]


# ------------------------------------------------------------------ helpers

def run_tool(*args):
    result = subprocess.run([TOOL, *map(str, args)], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError("table_tool %s failed (%d): %s"
                             % (" ".join(map(str, args)), result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8")


def dump(path):
    """[(deleted, {field: value})] as table_tool reads the table."""
    rows = []
    for line in run_tool("dump", path).splitlines():
        record = json.loads(line)
        deleted = record.pop("_deleted")
        rows.append((deleted, record))
    return rows


class Header:
    """The header and field descriptors of a .dbf, read with struct."""

    def __init__(self, data):
        self.version = data[0]
        self.count, self.header_length, self.record_length = struct.unpack_from("<IHH", data, 4)
        self.mdx_flag = data[28]
        self.language = data[29]
        self.fields = []  # (name, type, length, decimals, offset in the record)
        offset, pos = 1, 32
        while data[pos] != 0x0D:
            name = data[pos:pos + 11].split(b"\0")[0].decode("ascii")
            self.fields.append((name, chr(data[pos + 11]), data[pos + 16], data[pos + 17], offset))
            offset += data[pos + 16]
            pos += 32
        self.data = data

    def raw(self, recno, name):
        start = self.header_length + recno * self.record_length
        for fname, _, length, _, offset in self.fields:
            if fname == name:
                return self.data[start + offset:start + offset + length]
        raise KeyError(name)


def read_header(path):
    with open(path, "rb") as f:
        return Header(f.read())


def typed(value, field_type):
    """A value with its kind, so that 0 != False != None; an empty memo counts as none."""
    if field_type == "M" and value == "":
        value = None
    if value is None:
        return None
    if field_type == "D" and isinstance(value, str):
        value = datetime.date.fromisoformat(value)
    if field_type == "C" and isinstance(value, str):
        value = value.rstrip(" ")
    return (type(value).__name__, value)


def typed_rows(rows, fields):
    """rows: [(deleted, {name: value}) or (deleted, [values])] -> [(deleted, {name: typed value})]."""
    out = []
    for deleted, values in rows:
        if not isinstance(values, dict):
            values = dict(zip([f[0] for f in fields], values))
        out.append((deleted, {name: typed(values[name], ftype) for name, ftype in fields}))
    return out


def dbfread_rows(path, encoding=None):
    """[(deleted, {name: value})] as python3-dbfread reads the table, live records first."""
    table = dbfread.DBF(str(path), load=True, char_decode_errors="strict", encoding=encoding)
    return table, [(False, dict(r)) for r in table.records] + [(True, dict(r)) for r in table.deleted]


def live_first(rows):
    return [r for r in rows if not r[0]] + [r for r in rows if r[0]]


# Bytes by hand.

def dbf_bytes(version, language, fields, rows, mdx_flag=0):
    """A .dbf: fields are (name, type, length, decimals); rows (deleted, [field bytes])."""
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<B3BIHH", version, 124, 3, 15, len(rows), header_length, record_length)
    out += bytes(16) + bytes([mdx_flag, language, 0, 0])
    for name, ftype, length, decimals in fields:
        out += name.encode("ascii").ljust(11, b"\0") + ftype.encode("ascii") + bytes(4)
        out += bytes([length, decimals]) + bytes(14)
    out += b"\x0d"
    for deleted, values in rows:
        assert [len(v) for v in values] == [f[2] for f in fields], values
        out += (b"*" if deleted else b" ") + b"".join(values)
    return out + b"\x1a"


def left(text, width, codec="ascii"):
    return text.encode(codec).ljust(width, b" ")


def right(text, width):
    return text.encode("ascii").rjust(width, b" ")


def dbase4_memo_block(text):
    data = b"\xff\xff\x08\x00" + struct.pack("<I", 8 + len(text)) + text + b"\x1f"
    return data.ljust(-(-len(data) // 512) * 512, b"\x00")


def dbt_header(next_free, name=b""):
    return (struct.pack("<I", next_free) + bytes(4) + name.ljust(8, b"\0") + bytes(4)
            + struct.pack("<H", 512)).ljust(512, b"\0")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class InteropCase(unittest.TestCase):
    def fresh_folder(self):
        os.makedirs(SCRATCH, exist_ok=True)
        return tempfile.mkdtemp(prefix=self._testMethodName + "-", dir=SCRATCH)

    def assertRows(self, got, expected, fields):
        self.assertEqual(typed_rows(got, fields), typed_rows(expected, fields))


# ------------------------------------------------------------------ ours -> dbfread

FIXED_FIELDS = [("NEV", "C"), ("OSSZEG", "N"), ("AR", "N"), ("ARANY", "F"),
                ("DATUM", "D"), ("KIEGY", "L"), ("MEGJ", "M")]
# What `table_tool write` puts into the table, in physical order.
FIXED_ROWS = [
    (False, [HUNGARIAN, 999999999999999, -1234567890123.45, 0.125, D(2024, 2, 29), True, memo_text(504)]),
    (False, ["Negatív összeg", -999999999999999, -0.01, -3.5, D(1999, 12, 31), False, memo_text(505)]),
    (False, ["", None, None, None, None, None, None]),
    (False, ["Nulla", 0, 0.0, 0.0, D(2000, 1, 1), False, None]),
    (True, ["Törölt sor", -1, -2.5, None, D(2023, 12, 31), True, "törölt memó"]),
    (False, ["Hosszú memó", 123456789012345, 1234567890123.45, 99999.9999, D(1900, 1, 1), False,
             memo_text(5000)]),
]


class OursToDbfread(InteropCase):
    def written(self, language):
        folder = self.fresh_folder()
        path = os.path.join(folder, "fixed.dbf")
        run_tool("write", path, hex(language))
        return folder, path

    def test_dbfread_reads_every_value_back(self):
        for language, codec in CODE_PAGES:
            with self.subTest(language=hex(language)):
                folder, path = self.written(language)
                table, rows = dbfread_rows(path)
                self.assertEqual(table.encoding, codec)  # taken from the language byte
                self.assertRows(rows, live_first(FIXED_ROWS), FIXED_FIELDS)
                self.assertEqual([r["NEV"] for r in table.deleted], ["Törölt sor"])
                self.assertRows(dump(path), FIXED_ROWS, FIXED_FIELDS)

    def test_header_is_dbase4_with_the_language_byte_and_no_index(self):
        for language, _ in CODE_PAGES:
            with self.subTest(language=hex(language)):
                folder, path = self.written(language)
                header = read_header(path)
                self.assertEqual((header.version, header.mdx_flag, header.language), (0x8B, 0, language))
                self.assertEqual(header.count, len(FIXED_ROWS))
                self.assertEqual(sorted(os.listdir(folder)), ["fixed.dbf", "fixed.dbt"])
                self.assertEqual(read(path)[-1:], b"\x1a")

    def test_an_interrupted_append_and_a_lagging_memo_pointer_end_consistent_for_dbfread(self):
        # A program stopped after writing a record but before counting it, and
        # before advancing the memo file's pointer: the next opening cuts the
        # uncounted record, and the next memo overwrites no memo in use.
        folder, path = self.written(0x22)
        data = read(path)
        header = read_header(path)
        last = data[header.header_length + (header.count - 1) * header.record_length:-1]
        with open(path, "wb") as f:
            f.write(data[:-1] + last + b"\x1a")
        dbt = os.path.join(folder, "fixed.dbt")
        memo = bytearray(read(dbt))
        struct.pack_into("<I", memo, 0, 1)
        with open(dbt, "wb") as f:
            f.write(memo)
        run_tool("open", path)
        _, rows = dbfread_rows(path)
        self.assertRows(rows, live_first(FIXED_ROWS), FIXED_FIELDS)
        run_tool("append", path)
        appended = (False, ["Új sor őű", -4242, -42.5, -42.5, D(2025, 1, 31), True, "Hozzáfűzött memó: " + HUNGARIAN])
        expected = FIXED_ROWS + [appended]
        _, rows = dbfread_rows(path)
        self.assertRows(rows, live_first(expected), FIXED_FIELDS)
        self.assertEqual(read_header(path).count, len(expected))
        self.assertRows(dump(path), expected, FIXED_FIELDS)

    def test_memo_blocks_carry_the_length_and_the_end_mark(self):
        # dbfread stops at the first 0x1F whatever the length says, so the
        # blocks are checked here byte by byte.
        for language, codec in CODE_PAGES:
            with self.subTest(language=hex(language)):
                folder, path = self.written(language)
                header = read_header(path)
                memo = read(os.path.join(folder, "fixed.dbt"))
                next_free = struct.unpack_from("<I", memo, 0)[0]
                self.assertEqual(struct.unpack_from("<H", memo, 20)[0], 512)
                taken = []
                for recno, (_, values) in enumerate(FIXED_ROWS):
                    pointer = header.raw(recno, "MEGJ")
                    expected = values[6]
                    if not expected:
                        self.assertEqual(pointer.strip(b" "), b"", "record %d" % recno)
                        continue
                    block = int(pointer)
                    start = block * 512
                    self.assertEqual(memo[start:start + 4], b"\xff\xff\x08\x00", "record %d" % recno)
                    length = struct.unpack_from("<I", memo, start + 4)[0]
                    text = expected.encode(codec)
                    self.assertEqual(length, 8 + len(text), "record %d" % recno)
                    self.assertEqual(memo[start + 8:start + length], text, "record %d" % recno)
                    self.assertEqual(memo[start + length], 0x1F, "record %d" % recno)
                    taken.append((block, -(-(length + 1) // 512)))
                # The memos do not overlap, and the next free block lies after all of them.
                taken.sort()
                for (b1, n1), (b2, _) in zip(taken, taken[1:]):
                    self.assertLessEqual(b1 + n1, b2)
                self.assertGreaterEqual(next_free, taken[-1][0] + taken[-1][1])
                self.assertLessEqual(len(memo), next_free * 512)


# ------------------------------------------------------------------ theirs -> ours

THEIR_SPEC = "NEV C(30); OSSZEG N(16,0); AR N(12,2); DATUM D; KIEGY L; SZOVEG M"
THEIR_FIELDS = [("NEV", "C"), ("OSSZEG", "N"), ("AR", "N"), ("DATUM", "D"), ("KIEGY", "L"), ("SZOVEG", "M")]
THEIR_ROWS = [
    (False, [HUNGARIAN, -123456789012345, 12.5, D(2024, 2, 29), True, memo_text(1500)]),
    (False, ["Árvíztűrő tükörfúrógép", 999999999999999, -0.05, D(1999, 12, 31), False, "rövid ŐŰ"]),
    (False, ["Üres mezők", None, None, None, None, None]),
    (True, ["Törölt", 0, 0.0, D(2000, 1, 1), False, "törölt memó"]),
    (False, ["Nulla", 0, 0.0, D(2024, 1, 1), False, ""]),
]
# What `table_tool append` adds to a table of these fields.
APPENDED = ["Új sor őű", -4242, -42.5, D(2025, 1, 31), True, "Hozzáfűzött memó: " + HUNGARIAN]


class TheirsToOurs(InteropCase):
    def their_table(self, language):
        # python3-dbf takes the language byte itself: the name "cp852"
        # would pick 0x1F (Czech), which our tables read as CP1250.
        folder = self.fresh_folder()
        path = os.path.join(folder, "kozos.dbf")
        table = dbf.Table(path, THEIR_SPEC, dbf_type="db3", codepage=language)
        table.open(dbf.READ_WRITE)
        for deleted, values in THEIR_ROWS:
            table.append(tuple(values))
            if deleted:
                dbf.delete(table[-1])
        table.close()
        return path

    def test_dbase3_table_written_by_python_dbf_reads_the_same(self):
        for language, _ in CODE_PAGES:
            with self.subTest(language=hex(language)):
                path = self.their_table(language)
                header = read_header(path)
                self.assertEqual((header.version, header.language), (0x83, language))
                self.assertRows(dump(path), THEIR_ROWS, THEIR_FIELDS)

    def test_our_append_to_their_table_reads_back_in_python_dbf_and_dbfread(self):
        for language, codec in CODE_PAGES:
            with self.subTest(language=hex(language)):
                path = self.their_table(language)
                run_tool("append", path)
                expected = THEIR_ROWS + [(False, APPENDED)]
                table = dbf.Table(path)
                table.open(dbf.READ_ONLY)
                try:
                    rows = [(dbf.is_deleted(r), list(r)) for r in table]
                finally:
                    table.close()
                self.assertRows(rows, expected, THEIR_FIELDS)
                self.assertRows(dbfread_rows(path)[1], live_first(expected), THEIR_FIELDS)
                self.assertRows(dump(path), expected, THEIR_FIELDS)


# ------------------------------------------------------------------ bytes by hand: dBase IV

JOURNAL_FIELDS = [("SZAMLASZAM", "C", 10, 0), ("MEGNEVEZES", "C", 30, 0), ("OSSZEG", "N", 16, 0),
                  ("AFA", "N", 12, 2), ("DATUM", "D", 8, 0), ("KIEGYENLIT", "L", 1, 0),
                  ("REND_TETEL", "M", 10, 0)]
JOURNAL_TYPES = [(f[0], f[1]) for f in JOURNAL_FIELDS]


def journal_rows(codec):
    """(deleted, field bytes, expected values) of the hand-made journal."""
    def row(deleted, account, name, amount, vat, date, flag, memo_pointer, expected):
        return (deleted, [left(account, 10), left(name, 30, codec), right(amount, 16), right(vat, 12),
                          date.encode("ascii"), flag.encode("ascii"), memo_pointer.encode("ascii")], expected)
    return [
        # The memo spans blocks 1 and 2; a zero-filled pointer.
        row(False, "454", "Szállító őű ŐŰ", "-123456789012345", "-27.50", "20240131", "T", "0000000001",
            ["454", "Szállító őű ŐŰ", -123456789012345, -27.5, D(2024, 1, 31), True, memo_text(700)]),
        row(False, "311", "Vevő Árvíztűrő", "", "", "        ", "?", "          ",
            ["311", "Vevő Árvíztűrő", None, None, None, None, None]),
        row(True, "999", "Törölt", "1", "1.00", "20231231", "F", "          ",
            ["999", "Törölt", 1, 1.0, D(2023, 12, 31), False, None]),
        # Block 3 holds an empty memo (length 8).
        row(False, "381", "Pénztár", "0", "0.00", "20000101", "F", "         3",
            ["381", "Pénztár", 0, 0.0, D(2000, 1, 1), False, None]),
        row(False, "9", "", "42", "0.05", "19991231", " ", "          ",
            ["9", "", 42, 0.05, D(1999, 12, 31), None, None]),
    ]


class HandBuiltDbase4(InteropCase):
    def make(self):
        """SZ_TAVIR.DBF/.DBT/.MDX as copied from a Windows installation; byte 28 says a production index."""
        folder = self.fresh_folder()
        rows = journal_rows("cp852")
        write(os.path.join(folder, "SZ_TAVIR.DBF"),
              dbf_bytes(0x8B, 0x22, JOURNAL_FIELDS, [(d, b) for d, b, _ in rows], mdx_flag=1))
        write(os.path.join(folder, "SZ_TAVIR.DBT"),
              dbt_header(4, b"SZ_TAVIR") + dbase4_memo_block(memo_text(700).encode("cp852"))
              + dbase4_memo_block(b""))
        write(os.path.join(folder, "SZ_TAVIR.MDX"), b"\x02not an index\xff\x00" * 300)
        return folder, [(d, e) for d, _, e in rows]

    def test_read_through_the_lower_case_name(self):
        folder, expected = self.make()
        before = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
        self.assertRows(dump(os.path.join(folder, "sz_tavir.dbf")), expected, JOURNAL_TYPES)
        # Reading writes nothing: byte 28 and the .mdx stay.
        self.assertEqual({name: read(os.path.join(folder, name)) for name in os.listdir(folder)}, before)
        # The fixture is what dbfread sees too.
        self.assertRows(dbfread_rows(os.path.join(folder, "SZ_TAVIR.DBF"))[1], live_first(expected), JOURNAL_TYPES)

    def test_append_clears_the_index_flag_and_removes_the_mdx(self):
        folder, expected = self.make()
        dbf_path = os.path.join(folder, "SZ_TAVIR.DBF")
        old_dbf = read(dbf_path)
        old_dbt = read(os.path.join(folder, "SZ_TAVIR.DBT"))
        old = Header(old_dbf)

        run_tool("append", os.path.join(folder, "sz_tavir.dbf"))

        self.assertEqual(sorted(os.listdir(folder)), ["SZ_TAVIR.DBF", "SZ_TAVIR.DBT"])
        new_dbf = read(dbf_path)
        header = Header(new_dbf)
        self.assertEqual((header.version, header.mdx_flag, header.language, header.count), (0x8B, 0, 0x22, 6))
        # The old records and memo blocks are untouched; the new memo goes after them.
        end = old.header_length + old.count * old.record_length
        self.assertEqual(new_dbf[32:end], old_dbf[32:end])
        new_dbt = read(os.path.join(folder, "SZ_TAVIR.DBT"))
        self.assertEqual(new_dbt[512:4 * 512], old_dbt[512:4 * 512])
        self.assertGreaterEqual(int(header.raw(5, "REND_TETEL")), 4)

        appended = ["Új sor őű", "Új sor őű", -4242, -42.5, D(2025, 1, 31), True, "Hozzáfűzött memó: " + HUNGARIAN]
        expected = expected + [(False, appended)]
        self.assertRows(dbfread_rows(dbf_path)[1], live_first(expected), JOURNAL_TYPES)
        self.assertRows(dump(os.path.join(folder, "sz_tavir.dbf")), expected, JOURNAL_TYPES)


# ------------------------------------------------------------------ bytes by hand: dBase III

NOTE_FIELDS = [("NEV", "C", 20, 0), ("OSSZEG", "N", 14, 0), ("DATUM", "D", 8, 0), ("KIEGY", "L", 1, 0),
               ("SZOVEG", "M", 10, 0)]
NOTE_TYPES = [(f[0], f[1]) for f in NOTE_FIELDS]
SHORT_MEMO = "Rövid ŐŰ\r\nmásodik sor"


class HandBuiltDbase3(InteropCase):
    def test_memos_end_at_the_first_0x1a(self):
        # Language byte -> code page of the text: 0x00 and bytes we do not know read as CP1250.
        for language, codec in [(0x00, "cp1250"), (0xC8, "cp1250"), (0x22, "cp852"), (0x57, "cp1250")]:
            with self.subTest(language=hex(language)):
                folder = self.fresh_folder()
                long_memo = memo_text(700).encode(codec)
                full_block = memo_text(512).encode(codec)
                memo = struct.pack("<I", 6).ljust(512, b"\0")
                # Blocks 1-2: one 0x1A, then leftovers of an older memo that are not part of it.
                memo += (long_memo + b"\x1a" + b"old text, not the memo").ljust(1024, b" ")
                # Blocks 3-4: text fills block 3 exactly; the end mark opens block 4.
                memo += (full_block + b"\x1a").ljust(1024, b"\x1a")
                # Block 5: the usual two end marks.
                memo += (SHORT_MEMO.encode(codec) + b"\x1a\x1a").ljust(512, b"\0")
                write(os.path.join(folder, "jegyzet.dbt"), memo)
                rows = [
                    (False, [left("Első sor őű", 20, codec), right("-12345678901", 14), b"20240229", b"T",
                             right("1", 10)]),
                    (False, [left("Második ŐŰ", 20, codec), right("", 14), b"00000000", b" ", right("3", 10)]),
                    (True, [left("Törölt", 20, codec), right("5", 14), b"20240101", b"F", right("5", 10)]),
                    (False, [left("Nincs memó", 20, codec), right("0", 14), b"20000101", b"F", right("", 10)]),
                ]
                path = os.path.join(folder, "jegyzet.dbf")
                write(path, dbf_bytes(0x83, language, NOTE_FIELDS, rows))
                expected = [
                    (False, ["Első sor őű", -12345678901, D(2024, 2, 29), True, memo_text(700)]),
                    (False, ["Második ŐŰ", None, None, None, memo_text(512)]),
                    (True, ["Törölt", 5, D(2024, 1, 1), False, SHORT_MEMO]),
                    (False, ["Nincs memó", 0, D(2000, 1, 1), False, None]),
                ]
                self.assertRows(dump(path), expected, NOTE_TYPES)
                self.assertRows(dbfread_rows(path, encoding=codec)[1], live_first(expected), NOTE_TYPES)

    def hand_built(self, language, codec, extra_row=None):
        """A dBase III table with dBase III memos, as an old installation left it."""
        folder = self.fresh_folder()
        memo = struct.pack("<I", 4).ljust(512, b"\0")
        memo += (memo_text(700).encode(codec) + b"\x1a\x1a").ljust(1024, b"\0")
        memo += (SHORT_MEMO.encode(codec) + b"\x1a\x1a").ljust(512, b"\0")
        write(os.path.join(folder, "JEGYZET.DBT"), memo)
        rows = [
            (False, [left("Őrségi Kft. őű", 20, codec), right("12", 14), b"20240229", b"T", right("1", 10)]),
            (True, [left("Törölt ŰŐ", 20, codec), right("5", 14), b"20240101", b"F", right("3", 10)]),
            (False, [left("Nincs memó", 20, codec), right("0", 14), b"20000101", b"F", right("", 10)]),
        ] + ([extra_row] if extra_row else [])
        path = os.path.join(folder, "JEGYZET.DBF")
        write(path, dbf_bytes(0x83, language, NOTE_FIELDS, rows))
        return folder, path

    def test_upgrade_and_patch_keep_every_memo_for_other_readers(self):
        # Windows-1250 text (language byte 0x00 or 0xC8) in a dBase III table:
        # the column changes keep the memo form, the header patch rewrites
        # the text in code page 852; dbfread reads the same values throughout.
        for language in (0x00, 0xC8):
            with self.subTest(language=hex(language)):
                folder, path = self.hand_built(language, "cp1250")
                before = dbfread_rows(path, encoding="cp1250")[1]

                run_tool("upgrade", path)
                header = Header(read(path))
                self.assertEqual((header.version, header.language), (0x83, language))
                after = dbfread_rows(path, encoding="cp1250")[1]
                for (_, old), (_, new) in zip(before, after):
                    self.assertEqual(new["SZOVEG"], old["SZOVEG"])
                    self.assertEqual(new["NEV"], old["NEV"])

                self.assertEqual(run_tool("patch", path).strip(), "stamped")
                header = Header(read(path))
                self.assertEqual((header.version, header.language, header.mdx_flag), (0x83, 0x22, 0))
                patched = dbfread_rows(path)[1]  # the header's own code page, CP852
                self.assertEqual([(d, r["NEV"], r["SZOVEG"]) for d, r in patched],
                                 [(d, r["NEV"], r["SZOVEG"]) for d, r in before])
                self.assertEqual([(d, r["NEV"], r["SZOVEG"]) for d, r in dump(path)],
                                 [(d, r["NEV"], r["SZOVEG"]) for d, r in dump_order(before)])

    def test_a_character_code_page_852_lacks_keeps_the_table_as_it_is(self):
        folder, path = self.hand_built(
            0xC8, "cp1250", (False, [left("Ára 5 €", 20, "cp1250"), right("1", 14), b"20240101", b"F", right("", 10)]))
        files = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
        self.assertEqual(run_tool("patch", path).strip(), "kept")
        self.assertEqual({name: read(os.path.join(folder, name)) for name in os.listdir(folder)}, files)
        self.assertEqual(dbfread_rows(path)[1][2][1]["NEV"], "Ára 5 €")


def dump_order(rows):
    """dbfread's rows (live first) back in physical order of the hand-built table: live 0, deleted 1, live 2..."""
    live = [r for r in rows if not r[0]]
    deleted = [r for r in rows if r[0]]
    return live[:1] + deleted + live[1:]


def main():
    global TOOL, SCRATCH
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv[1])
    SCRATCH = os.path.abspath(sys.argv[2])
    shutil.rmtree(SCRATCH, ignore_errors=True)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()
