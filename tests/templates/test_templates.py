"""The installation's tables made by make_tables, read back with dbfread.

usage: test_templates.py MAKE_TABLES TEMPLATES_FOLDER
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbfread

MAKE_TABLES = None
TEMPLATES = None

CSV_TABLES = {
    "settings.csv": "m1adatok.dbf",
    "chart.csv": "sz_nev.dbf",
    "reference_chart.csv": "sz_tukor.dbf",
    "report_lines.csv": "beszamolo.dbf",
}
EMPTY_TABLES = [
    "sz_tavir.dbf", "partner.dbf", "munkak.dbf",
    "nav/kszamla.dbf", "nav/ktetel.dbf", "nav/bszamla.dbf", "nav/btetel.dbf",
]


def make(output, templates=None):
    return subprocess.run([MAKE_TABLES, output, templates or TEMPLATES],
                          capture_output=True, text=True, timeout=60)


def read_table(path):
    return list(dbfread.DBF(path, encoding="cp852", char_decode_errors="strict"))


def read_csv(name):
    with open(os.path.join(TEMPLATES, name), encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = lines[0].split(";")
    return header, [dict(zip(header, line.split(";"))) for line in lines[1:]]


def folder_bytes(folder):
    out = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


class GeneratedTables(unittest.TestCase):
    """One run of the generator into a scratch folder, the charts and report lines read back."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = cls.tmp.name
        run = make(cls.out)
        if run.returncode != 0:
            raise AssertionError("make_tables failed: " + run.stderr)
        cls.chart = {r["SZAMLASZAM"]: r for r in read_table(os.path.join(cls.out, "sz_nev.dbf"))}
        cls.reference = {r["SZAMLASZAM"]: r for r in read_table(os.path.join(cls.out, "sz_tukor.dbf"))}
        cls.lines = read_table(os.path.join(cls.out, "beszamolo.dbf"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()


class Installation(GeneratedTables):

    def test_every_table_is_dbase_iv_with_the_hungarian_language_byte(self):
        for name in list(CSV_TABLES.values()) + EMPTY_TABLES:
            with self.subTest(table=name):
                with open(os.path.join(self.out, name), "rb") as f:
                    header = f.read(32)
                self.assertIn(header[0], (0x03, 0x8B))
                self.assertEqual(header[28], 0)
                self.assertEqual(header[29], 0x22)
        for name in EMPTY_TABLES:
            with self.subTest(table=name):
                self.assertEqual(read_table(os.path.join(self.out, name)), [])
        self.assertTrue(os.path.isfile(os.path.join(self.out, "sz_tavir.dbt")))
        made = ["m1adatok.dbf", "sz_nev.dbf", "sz_tukor.dbf", "beszamolo.dbf", "sz_tavir.dbf", "sz_tavir.dbt",
                "partner.dbf", "munkak.dbf", "tavira.ini", "nav"]
        self.assertEqual(sorted(os.listdir(self.out)), sorted(made + [".telepites"]))
        # The installation's own copy, from which a user's new folder is made: the same tables.
        own = os.path.join(self.out, ".telepites")
        self.assertEqual(sorted(os.listdir(own)), sorted(made))
        for name in ["sz_nev.dbf", "m1adatok.dbf", "nav/kszamla.dbf"]:
            with self.subTest(own=name):
                self.assertEqual(read_table(os.path.join(own, name)), read_table(os.path.join(self.out, name)))

    def test_rows_read_back_exactly_as_written_in_the_csv(self):
        for csv_name, table_name in CSV_TABLES.items():
            header, rows = read_csv(csv_name)
            records = read_table(os.path.join(self.out, table_name))
            with self.subTest(table=table_name):
                self.assertEqual(len(records), len(rows))
                for row, record in zip(rows, records):
                    for column in header:
                        value = record[column.upper()]
                        if value is None:
                            text = ""
                        elif isinstance(value, bool):
                            text = "true" if value else "false"
                        else:
                            text = str(value)
                        self.assertEqual(text, row[column], (table_name, column, row))

    def test_accounts_that_the_program_names(self):
        expected = {
            "311": "Vevők", "381": "Pénztár", "384": "Elszámolási betétszámla", "454": "Szállítók",
            "467": "Fizetendő általános forgalmi adó", "491": "Nyitómérleg számla",
            "492": "Zárómérleg számla", "493": "Adózott eredmény elszámolási számla",
        }
        for number, name in expected.items():
            with self.subTest(account=number):
                self.assertEqual(self.chart[number]["SZAMLANEV"], name)
                self.assertTrue(self.chart[number]["KONYVELHET"])
        self.assertEqual(self.chart["466"]["HOSSZUNEV"], "Előzetesen felszámított általános forgalmi adó")
        self.assertTrue(self.chart["466"]["KONYVELHET"])

    def check_tree(self, chart):
        for number, row in chart.items():
            with self.subTest(account=number):
                self.assertRegex(number, r"^[1-9][0-9]*$")
                if len(number) > 1:
                    self.assertTrue(number[:-1] in chart, "its parent is missing")
                has_children = any(len(other) == len(number) + 1 and other.startswith(number) for other in chart)
                self.assertEqual(row["KONYVELHET"], not has_children)
                self.assertTrue(row["SZAMLANEV"].strip())
                self.assertTrue(row["HOSSZUNEV"].strip())
        for digit in "123456789":
            self.assertIn(digit, chart)

    def test_chart_is_a_tree_whose_leaves_alone_are_postable(self):
        self.check_tree(self.chart)

    def test_reference_chart_holds_the_chart_unchanged_and_is_a_tree(self):
        self.check_tree(self.reference)
        for number, row in self.chart.items():
            with self.subTest(account=number):
                self.assertTrue(number in self.reference, "missing from the reference chart")
                for field in ("SZAMLANEV", "HOSSZUNEV", "KONYVELHET"):
                    self.assertEqual(self.reference[number][field], row[field])
        # The book check appends what the chart lacks, flags as they stand: an
        # added account must not turn a postable account of the chart into a group.
        for number in set(self.reference) - set(self.chart):
            with self.subTest(added=number):
                self.assertFalse(self.chart.get(number[:-1], {"KONYVELHET": False})["KONYVELHET"])

    def test_settings_rows(self):
        rows = read_table(os.path.join(self.out, "m1adatok.dbf"))
        by_key = {r["SZOVEG"]: r["MEGNEVEZES"] for r in rows if r["SZOVEG"]}
        self.assertEqual(by_key, {"vevőszámla": "311", "szállítósz": "454", "ált_be": "467",
                                  "ált_vissza": "466", "átvez 5-8": ""})
        month = [r for r in rows if r["MEGNEVEZES"] == "aktuális hónap"]
        self.assertEqual(len(month), 1)
        self.assertEqual(month[0]["ERTEK1"], 1)
        self.assertFalse([r for r in rows if r["MEGNEVEZES"] == "aktuális év"])
        for account in ("311", "454", "466", "467"):
            self.assertTrue(self.chart[account]["KONYVELHET"])

    def test_ini_file_is_windows_1250_with_cr_lf(self):
        with open(os.path.join(self.out, "tavira.ini"), "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
        text = data.decode("cp1250")
        self.assertIn("közter_jelleg=", text)  # ö and ü as single Windows-1250 bytes
        self.assertIn("k\xf6zter_jelleg=".encode("latin-1"), data)
        sections = {}
        current = None
        for line in text.split("\r\n"):
            if line.startswith("["):
                current = line
                sections.setdefault(current, [])
            elif "=" in line:
                sections.setdefault(current, []).append(line.split("=", 1)[0])
        self.assertIn("nyomtató", sections[None])
        expected = {
            "[ADATOK]": ["név1", "ir_szám", "város", "közterület", "közter_jelleg", "házszám", "adószám"],
            "[KIEGESZITOK]": ["folyószámla", "utókalkuláció", "5-ös 8-ra átkönyvelés"],
            "[KAPCSOLATTARTO]": ["Családnév", "Keresztnév", "Telefonszám", "E-mail"],
            "[EGYENI VALL]": ["ev_adójel"],
            "[MÉRLEG]": ["statisztikai jel", "cégjegzékszám", "forduló nap", "besz.adöszak", "kis értekhatár"],
            "[BEALLITASOK]": ["Mentés"],
            "[CEG ADATOK]": ["adószám"],
        }
        for section, keys in expected.items():
            with self.subTest(section=section):
                self.assertEqual(sections[section], keys)


# --- report lines -----------------------------------------------------------

TERM = re.compile(r"(\(\+\)|\(-\)|\+|-)([^+\-(]*)")


def terms(formula):
    """Signed terms of a report-line formula, as the computation reads them."""
    formula = formula.strip()
    out = []
    pos = 0
    while pos < len(formula):
        m = TERM.match(formula, pos)
        if not m:
            raise ValueError("no sign at %d in %r" % (pos, formula))
        out.append((m.group(1), m.group(2)))
        pos = m.end()
    return out


def is_account(token):
    return token.isdigit() and int(token) > 0


def compute(lines, chart, journal):
    """Balances and three passes over the report lines, in forints."""
    balance = {number: 0 for number in chart}
    for account, debit, amount in journal:
        for k in range(1, len(account) + 1):
            if account[:k] in balance:
                balance[account[:k]] += amount if debit else -amount
    value = {l["SORSZAM"]: 0 for l in lines}
    state = {l["SORSZAM"]: "0" for l in lines}
    for _ in range(3):
        for line in lines:
            key = line["SORSZAM"]
            if state[key] in ("2", "4"):
                continue
            s, v = "2", 0
            for sign, token in terms(line["SZAMITAS"]):
                if is_account(token):
                    if token not in balance:
                        s = "3"
                        continue
                    b = balance[token]
                    v += {"+": b, "-": -b, "(+)": b if b > 0 else 0, "(-)": -b if b < 0 else 0}[sign]
                elif token not in value:
                    s = "3"
                elif state[token] == "0":
                    s = "0" if s != "3" else s
                else:
                    x = value[token]
                    v += {"+": x, "-": -x, "(+)": x if v > 0 else 0, "(-)": -x if v < 0 else 0}[sign]
            value[key], state[key] = v, s
    return value, state


# A small year of a Kft.: capital, a purchase and a sale with VAT, settlement,
# an asset, wages, depreciation, interest, corporate tax.
SAMPLE_POSTINGS = [
    ("384", "4111", 2_500_000), ("4112", "4111", 500_000),
    ("261", "454", 800_000), ("466", "454", 216_000),
    ("311", "913", 1_200_000), ("311", "467", 324_000), ("814", "261", 700_000),
    ("384", "311", 1_524_000), ("454", "384", 1_016_000),
    ("143", "455", 600_000), ("466", "455", 162_000), ("455", "384", 762_000),
    ("541", "471", 400_000), ("471", "4621", 60_000), ("471", "4632", 74_000), ("561", "4631", 52_000),
    ("471", "384", 266_000),
    ("522", "454", 150_000), ("466", "454", 40_500),
    ("571", "1491", 60_000), ("532", "384", 12_345), ("384", "974", 1_234),
    ("891", "461", 1_500), ("381", "384", 100_000), ("5299", "381", 25_000),
]


def sample_journal():
    journal = []
    for debit, credit, amount in SAMPLE_POSTINGS:
        journal += [(debit, True, amount), (credit, False, amount)]
    return journal


class ReportLines(GeneratedTables):

    def test_line_numbers_are_keys_that_formulas_can_name(self):
        numbers = [l["SORSZAM"] for l in self.lines]
        self.assertEqual(len(numbers), len(set(numbers)))
        for number in numbers:
            with self.subTest(line=number):
                self.assertRegex(number, r"^[^\s+\-(]+$")
                self.assertFalse(is_account(number))

    def test_form_fields(self):
        fields = [l["EAZON"] for l in self.lines if l["EAZON"] not in ("", "-")]
        self.assertEqual(len(fields), len(set(fields)))
        for line in self.lines:
            with self.subTest(line=line["SORSZAM"]):
                self.assertIn(line["TIPUS"], ("M", "E"))
                self.assertEqual(line["ALLAPOT"], "0")
                self.assertEqual(line["OSSZEG"], 0)
                if line["EAZON"] != "-":
                    self.assertRegex(line["EAZON"], {"M": r"^Msor[1-9][0-9]*$", "E": r"^Eksor[1-9][0-9]*$"}
                                     [line["TIPUS"]])

    def test_every_term_names_an_account_of_the_chart_or_a_line(self):
        numbers = {l["SORSZAM"] for l in self.lines}
        for line in self.lines:
            with self.subTest(line=line["SORSZAM"]):
                parsed = terms(line["SZAMITAS"])
                self.assertTrue(parsed)
                for _, token in parsed:
                    known = self.chart if is_account(token) else numbers
                    self.assertTrue(token in known, "unknown account or line " + token)

    def test_sample_year_balances_and_profit_agree(self):
        value, state = compute(self.lines, self.chart, sample_journal())
        self.assertEqual({k for k, s in state.items() if s != "2"}, set())
        self.assertEqual(value["ESZK"], value["FORR"])
        self.assertEqual(value["D.VII"], value["EK.D"])
        expected = {
            "A.II": 540_000,                      # 600 000 asset less 60 000 depreciation
            "B.I": 100_000,                       # 800 000 goods bought, 700 000 sold
            "B.II": 418_500,                      # reclaimable VAT; the customer paid
            "B.IV": 2_500_000 - 1_016_000 - 762_000 - 266_000 - 12_345 + 1_234 + 1_524_000 - 25_000,
            "D.I": 3_000_000, "D.II": -500_000,
            "F.III": 190_500 + 324_000 + 60_000 + 74_000 + 52_000 + 1_500,
            "EK.I": 1_200_000, "EK.IV": 150_000 + 12_345 + 25_000 + 700_000,
            "EK.V": 452_000, "EK.VI": 60_000, "EK.B": 1_234, "EK.X": 1_500,
        }
        for line, amount in expected.items():
            with self.subTest(line=line):
                self.assertEqual(value[line], amount)
        self.assertEqual(value["EK.D"], 1_200_000 - 887_345 - 452_000 - 60_000 + 1_234 - 1_500)


# --- strictness ----------------------------------------------------------------

class Generator(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.templates = os.path.join(self.tmp.name, "templates")
        shutil.copytree(TEMPLATES, self.templates)
        self.out = os.path.join(self.tmp.name, "program")

    def tearDown(self):
        self.tmp.cleanup()

    def edit(self, name, change):
        path = os.path.join(self.templates, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(change(text))

    def test_a_second_run_keeps_every_file_there_and_makes_the_missing_ones(self):
        self.assertEqual(make(self.out).returncode, 0)
        with open(os.path.join(self.out, "sz_nev.dbf"), "wb") as f:
            f.write(b"the user's own")
        os.remove(os.path.join(self.out, "m1adatok.dbf"))
        os.remove(os.path.join(self.out, "nav", "btetel.dbf"))
        self.edit("settings.csv", lambda t: t.replace("aktuális hónap;;1;", "aktuális hónap;;7;"))
        run = make(self.out, self.templates)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(self.out, "sz_nev.dbf"), "rb") as f:
            self.assertEqual(f.read(), b"the user's own")
        rows = read_table(os.path.join(self.out, "m1adatok.dbf"))
        self.assertEqual([r["ERTEK1"] for r in rows if r["MEGNEVEZES"] == "aktuális hónap"], [7])
        self.assertEqual(read_table(os.path.join(self.out, "nav", "btetel.dbf")), [])
        self.assertNotIn(".make_tables.tmp", os.listdir(self.out))

    def test_bad_sources_stop_the_run_naming_file_and_line_and_keep_the_old_files(self):
        self.assertEqual(make(self.out).returncode, 0)
        os.remove(os.path.join(self.out, "munkak.dbf"))  # something to make: the sources are read
        before = folder_bytes(self.out)

        def replace_line(number, change):
            def edit(text):
                lines = text.split("\n")
                lines[number - 1] = change(lines[number - 1])
                return "\n".join(lines)
            return edit

        cases = [
            ("chart.csv", replace_line(5, lambda l: l + ";x"), "chart.csv:5:"),
            ("chart.csv", replace_line(7, lambda l: l.rsplit(";", 1)[0]), "chart.csv:7:"),
            ("chart.csv", replace_line(9, lambda l: l.replace(";true", ";igen")), "chart.csv:9:"),
            ("chart.csv", replace_line(3, lambda l: "11;" + "É" * 41 + ";x;false"), "chart.csv:3:"),
            ("reference_chart.csv", replace_line(4, lambda l: l.replace(";", ";;", 1)), "reference_chart.csv:4:"),
            ("settings.csv", replace_line(2, lambda l: "aktuális hónap;;1x;"), "settings.csv:2:"),
            ("settings.csv", replace_line(2, lambda l: "aktuális hónap;;1.5;"), "settings.csv:2:"),
            ("report_lines.csv", replace_line(3, lambda l: l.replace(";0;0", ";1234567890123456;0")),
             "report_lines.csv:3:"),
            ("report_lines.csv", replace_line(1, lambda l: l.replace("merleg", "merleg2")), "report_lines.csv:1:"),
            ("report_lines.csv", replace_line(2, lambda l: "A" * 11 + l[1:]), "report_lines.csv:2:"),
            ("tavira.ini", lambda t: t.replace("név1=", "név1=\u2713"), "tavira.ini"),
        ]
        for name, change, where in cases:
            with self.subTest(case=where):
                shutil.copy(os.path.join(TEMPLATES, name), os.path.join(self.templates, name))
                self.edit(name, change)
                run = make(self.out, self.templates)
                self.assertEqual(run.returncode, 1)
                self.assertIn(where, run.stderr)
                self.assertEqual(folder_bytes(self.out), before)
                shutil.copy(os.path.join(TEMPLATES, name), os.path.join(self.templates, name))


if __name__ == "__main__":
    MAKE_TABLES, TEMPLATES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
