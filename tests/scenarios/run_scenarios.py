#!/usr/bin/python3
"""Screen tests of the two programs' windows, played by the scenario player.

    run_scenarios.py --list
    run_scenarios.py --player build/scenario --program build/program --table-tool TABLE_TOOL [--locale NAME] CASE

Each case gets a fresh program folder and a fresh configuration folder
(XDG_CONFIG_HOME, with HOME beside it), laid out from the installation's
tables in --program: the program folder itself, company subfolders, tavira.ini
files and registry.ini; journal lines and settings rows are written with
TABLE_TOOL (tests/tables/interop/table_tool), which also reads the tables back
for the checks.  Then it plays one or more scripts of this folder (*.scn) with
`scenario [--program yearopen] FOLDER SCRIPT` under LANG and LC_ALL set to
--locale (C unless given; hu_HU.UTF-8 is a Hungarian desktop's, which asks
for a decimal comma; a run may name its own) and QT_QPA_PLATFORM=offscreen, checks the exit status and output of each run, and
the files the run left behind.
"""

import argparse
import json
import locale
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

HERE = Path(__file__).resolve().parent

# The installation's files a company folder holds.
COMPANY_TABLES = ["m1adatok.dbf", "sz_nev.dbf", "sz_tukor.dbf", "beszamolo.dbf", "sz_tavir.dbf",
                  "sz_tavir.dbt", "partner.dbf", "munkak.dbf"]
NAV_FOLDER = "nav"

SHORT_DATE_SECTION = "[HKEY_CURRENT_USER\\Control Panel\\International]"
GOOD_SHORT_DATE = "yyyy.MM.dd."

DATE_QUESTION = ("Hibás dátum beállítás\r\nA dátum helyes beállítása :éééé.HH.nn.\r\n"
                 "Elvégezzem a módosítást ?")


class CaseFailure(Exception):
    pass


# ------------------------------------------------------------------ files

def ini_bytes(lines):
    """tavira.ini as the program writes it: Windows-1250, every line ended by CR LF."""
    return "".join(line + "\r\n" for line in lines).encode("cp1250")


def read_ini_lines(path):
    data = path.read_bytes()
    text = data.decode("cp1250")
    if text and not text.endswith("\r\n"):
        raise CaseFailure(f"{path}: the last line does not end with CR LF: {data[-20:]!r}")
    body = text[:-2] if text else ""
    lines = body.split("\r\n") if text else []
    for line in lines:
        if "\r" in line or "\n" in line:
            raise CaseFailure(f"{path}: a line break other than CR LF in {line!r}")
    return lines


@dataclass
class Folders:
    program: Path
    config: Path
    installation: Path
    table_tool: Optional[Path] = None
    task: Optional[Path] = None  # the program the year change must stop (started by the case)
    started: list = field(default_factory=list)  # the processes the case started

    @property
    def home(self):
        return self.config.parent

    @property
    def desktop(self):
        """The user's desktop folder, as the year-change cases name it in user-dirs.dirs."""
        return self.home / "Asztal"

    def beside(self, name):
        """A folder beside the program folder (the year change's new folder)."""
        return self.program.parent / name

    def tool(self, *args):
        if not self.table_tool:
            raise CaseFailure("the case needs --table-tool")
        p = subprocess.run([str(self.table_tool), *map(str, args)], capture_output=True, timeout=60)
        if p.returncode != 0:
            raise CaseFailure(f"table_tool {' '.join(map(str, args))}: {p.stderr.decode('utf-8', 'replace')}")
        return p.stdout.decode("utf-8")

    def rows(self, table):
        """The live records of a table, as table_tool reads them."""
        rows = [json.loads(line) for line in self.tool("dump", table).splitlines()]
        return [r for r in rows if not r.pop("_deleted")]

    def setting(self, folder, key):
        found = [r for r in self.rows(folder / "m1adatok.dbf") if r["MEGNEVEZES"] == key]
        return found[0] if len(found) == 1 else found

    @property
    def registry(self):
        return self.config / "tavira" / "registry.ini"

    def ini(self, company=None):
        return (self.program / company if company else self.program) / "tavira.ini"

    def set_short_date(self, value):
        self.registry.parent.mkdir(parents=True, exist_ok=True)
        self.registry.write_text(f"{SHORT_DATE_SECTION}\nsShortDate={value}\n", encoding="utf-8")

    def installation_ini_named(self, name):
        """The installation's tavira.ini with the company's name filled in."""
        lines = read_ini_lines(self.installation / "tavira.ini")
        return [f"név1={name}" if line == "név1=" else line for line in lines]

    def program_folder(self):
        """The program folder without tables of a company: its settings, INI file and nav/."""
        self.program.mkdir(parents=True, exist_ok=True)
        shutil.copy2(self.installation / "m1adatok.dbf", self.program)
        shutil.copy2(self.installation / "tavira.ini", self.program)
        shutil.copytree(self.installation / NAV_FOLDER, self.program / NAV_FOLDER)

    def company(self, sub, name=None, ini_lines=None):
        """A company folder (sub = None: the program folder) with the installation's tables."""
        folder = self.program / sub if sub else self.program
        folder.mkdir(parents=True, exist_ok=True)
        for table in COMPANY_TABLES:
            shutil.copy2(self.installation / table, folder)
        if not (folder / NAV_FOLDER).exists():
            shutil.copytree(self.installation / NAV_FOLDER, folder / NAV_FOLDER)
        if ini_lines is None:
            ini_lines = self.installation_ini_named(name) if name else read_ini_lines(self.installation / "tavira.ini")
        (folder / "tavira.ini").write_bytes(ini_bytes(ini_lines))
        return folder


# ------------------------------------------------------------------ cases

@dataclass
class Run:
    script: str
    status: int = 0
    stderr_has: list = field(default_factory=list)
    stdout_has: list = field(default_factory=list)
    after: Optional[Callable[[Folders], None]] = None  # checks of the files the run left
    unchanged: tuple = ()                              # folders ("company", "config", "program") the run must not change
    program: str = "tavira"                            # the window played: tavira or yearopen
    locale: Optional[str] = None                       # LANG and LC_ALL of the run, when not the case's


@dataclass
class Case:
    name: str
    setup: Callable[[Folders], None]
    runs: list


def expect_equal(what, got, want):
    if got != want:
        raise CaseFailure(f"{what}:\n    found    {got!r}\n    expected {want!r}")


# Layouts ---------------------------------------------------------------

# The sections that the opening of a company adds to tavira.ini when they are
# missing; the small files below have them, so that the opening keeps the file.
OPENING_SECTIONS = ["", "[KAPCSOLATTARTO]", "Családnév=", "Keresztnév=", "Telefonszám=", "E-mail=",
                    "", "[EGYENI VALL]", "ev_adójel=",
                    "", "[MÉRLEG]", "statisztikai jel=", "cégjegzékszám=", "forduló nap=", "besz.adöszak=",
                    "kis értekhatár="]
SMALL_INI = [";", "nyomtató=", "", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS


def one_company(ini_lines=None, short_date=GOOD_SHORT_DATE):
    def setup(f: Folders):
        if short_date is not None:
            f.set_short_date(short_date)
        f.program_folder()
        f.company("ceg1", name="Próba Kft.", ini_lines=ini_lines)
    return setup


def two_companies(f: Folders):
    f.set_short_date(GOOD_SHORT_DATE)
    f.program_folder()
    f.company("alfa", name="Alfa Bt.")
    f.company("beta", name="Béta Kft.")
    # A folder with an extension is no company, even with a journal.
    f.company("archiv.bak", name="Archív")


def program_folder_company(f: Folders):
    f.set_short_date(GOOD_SHORT_DATE)
    f.program_folder()
    f.company(None, name="Saját Kft.")
    # A subfolder without a journal is no company.
    (f.program / "mentes").mkdir()


def readme_folder(f: Folders):
    """The folder that tavira-start makes on the first start (the README's
    "Where the books are"): the installation's tables and settings in the
    program folder, which is the company; no short date format set yet."""
    f.program_folder()
    f.company(None)


def readme_books(f: Folders):
    """What the first steps leave in the books."""
    lines = read_ini_lines(f.ini())
    for line in ["név1=Papír Bolt Kft.", "folyószámla=I", "adószám=12345676-2-42"]:
        if line not in lines:
            raise CaseFailure(f"tavira.ini lacks {line!r}")
    partners = {r["PARTNERKOD"]: (r["NEV"].strip(), r["ADOSZAM"].strip()) for r in f.rows(f.program / "partner.dbf")}
    expect_equal("partners", partners, {1: ("Irodaszer Zrt.", "12345676-2-42"), 2: ("Energia Kft.", "")})
    journal = f.rows(f.program / "sz_tavir.dbf")
    expect_equal("the posting's lines (account, contra, amount, VAT, partner)",
                 [(r["SZAMLASZAM"], r["ELLSZAMLA"], r["OSSZEG"], r["AFA"], r["PARTNERKOD"]) for r in journal],
                 [("454", "", 12700, 2700, None), ("522", "454", 10000, 2700, 1), ("466", "454", 2700, None, None)])
    expect_equal("the partner's name on the item", journal[1]["UGYFEL"].strip(), "Irodaszer Zrt.")
    expect_equal("the posting month after the month change", f.setting(f.program, "aktuális hónap")["ERTEK1"], 2)
    backups = list((f.program / "mentes").glob("ment*.zip"))
    if len(backups) != 1:
        raise CaseFailure(f"the exit's backup: {backups}")


def unreadable_ini(f: Folders):
    one_company()(f)
    ini = f.ini("ceg1")
    ini.unlink()
    ini.mkdir()  # a tavira.ini that cannot be read, even by root
    (ini / "bent.txt").write_text("marad")


# The year change: a program folder whose settings say "aktuális év" 25 and
# two companies, one two levels deep, with a few journal lines and the
# backups of two years.  (account, debit, amount, contra, partner, document)
YEAR_COMPANIES = {
    "alfa": [
        (1, [("384", True, 1_000_000, "911", None, "B-1"), ("911", False, 1_000_000, "384", None, "B-1")]),
        (2, [("384", True, 50_000, "454", None, "SZ-17"), ("454", False, 50_000, "384", 17, "SZ-17")]),
    ],
    "cegek/beta": [
        (1, [("311", True, 200_000, "911", 18, "V-18"), ("911", False, 200_000, "311", None, "V-18")]),
    ],
}
BACKUPS = ["ment25_1231.zip", "ment24_1231.zip"]


def year_change_folders(f: Folders):
    # The desktop folder of a Hungarian desktop, named where the desktop names it.
    (f.config / "user-dirs.dirs").write_text('XDG_DESKTOP_DIR="$HOME/Asztal"\n', encoding="utf-8")
    f.program_folder()
    for folder, name in [(f.program, None), (f.program / "alfa", "Alfa Bt."), (f.program / "cegek/beta", "Béta Kft.")]:
        if name:
            f.company(folder.relative_to(f.program), name=name)
            (folder / "mentes").mkdir()
            for backup in BACKUPS:
                (folder / "mentes" / backup).write_bytes(b"PK\x05\x06" + bytes(18))
        f.tool("put", folder / "m1adatok.dbf", "MEGNEVEZES=aktuális hónap", "ERTEK1=7")
        f.tool("put", folder / "m1adatok.dbf", "MEGNEVEZES=aktuális év", "SZOVEG=25")
    for sub, postings in YEAR_COMPANIES.items():
        for posting, lines in postings:
            for number, (account, debit, amount, contra, partner, document) in enumerate(lines, 1):
                f.tool("add", f.program / sub / "sz_tavir.dbf", f"IKTATOSZAM={posting}", f"AL_IKTATO={number}",
                       f"SZAMLASZAM={account}", f"ELLSZAMLA={contra}", f"TARTOZIK={str(debit).lower()}",
                       f"OSSZEG={amount}", "HONAP=7", "SZ_DATUM=2025-07-10", f"BIZ_SZAM={document}",
                       f"PARTNERKOD={partner or ''}")
    # A running "bookkeeping program" of the case's own (a copy of sleep),
    # which the run must stop before the copy: named by its full path, so
    # that nothing else is stopped.
    bin_folder = f.home / "bin"
    bin_folder.mkdir()
    f.task = bin_folder / "tavira"
    shutil.copy2(shutil.which("sleep"), f.task)
    f.started.append(subprocess.Popen([str(f.task), "120"], stdin=subprocess.DEVNULL))


def year_change_target_exists(f: Folders):
    year_change_folders(f)
    f.beside("tavira2026").mkdir()
    (f.beside("tavira2026") / "marad.txt").write_text("marad")


def year_change_copy_fails(f: Folders):
    year_change_folders(f)
    os.mkfifo(f.program / "cegek/beta/cso")  # copied as no file: the copy fails deep in the tree


def registry_unwritable(f: Folders):
    one_company(short_date=None)(f)
    f.registry.mkdir(parents=True)  # registry.ini that can be neither read nor written


# Checks ------------------------------------------------------------------

def registry_short_date(f: Folders):
    if not f.registry.is_file():
        return None
    lines = f.registry.read_text(encoding="utf-8").splitlines()
    values = []
    inside = False
    for line in lines:
        if line.startswith("["):
            inside = line == SHORT_DATE_SECTION
        elif inside and line.startswith("sShortDate="):
            values.append(line.split("=", 1)[1])
    return values


def short_date_is(want):
    def check(f: Folders):
        expect_equal("sShortDate values in registry.ini", registry_short_date(f), want)
    return check


def registry_bytes_kept(setup_value):
    def check(f: Folders):
        expect_equal("registry.ini", f.registry.read_text(encoding="utf-8"),
                     f"{SHORT_DATE_SECTION}\nsShortDate={setup_value}\n")
    return check


def ini_bytes_are(want_lines, company="ceg1"):
    def check(f: Folders):
        expect_equal(f"bytes of {company}/tavira.ini", f.ini(company).read_bytes(), ini_bytes(want_lines))
    return check


def unreadable_ini_left_alone(f: Folders):
    ini = f.ini("ceg1")
    if not ini.is_dir() or sorted(p.name for p in ini.iterdir()) != ["bent.txt"] or (ini / "bent.txt").read_text() != "marad":
        raise CaseFailure(f"{ini} was changed")


def task_running(want):
    def check(f: Folders):
        running = f.started[0].poll() is None
        if running != want:
            raise CaseFailure(f"the case's own {f.task} is {'still running' if running else 'stopped'}")
    return check


def journal_lines(rows, *fields):
    return [tuple(r[k] for k in fields) for r in rows]


def year_change_done(f: Folders):
    """The old tree closed and backed up, the new tree opened, set, cleaned up; the shortcut in place."""
    new = f.beside("tavira2026")
    task_running(False)(f)
    # The old tree: every company closed, its journal backed up as it was.
    for sub, postings in YEAR_COMPANIES.items():
        old, opened = f.program / sub, new / sub
        written = sum(len(lines) for _, lines in postings)
        backup = f.rows(old / "25sz_tavir.dbf")
        expect_equal(f"{sub}: lines of the backup 25sz_tavir.dbf", len(backup), written)
        rows = f.rows(old / "sz_tavir.dbf")
        closing = rows[written:]
        accounts = len(f.rows(old / "sz_nev.dbf"))
        expect_equal(f"{sub}: closing lines (a pair for every account of the chart)", len(closing), 2 * accounts)
        expect_equal(f"{sub}: kinds, months and dates of the closing",
                     sorted(set(journal_lines(closing, "IKTATOSZAM", "TIPUS", "HONAP", "SZ_DATUM", "BIZ_SZAM"))),
                     [(len(postings) + 1, "4", 12, "2025-12-31", "zárás")])
        fields = ("SZAMLASZAM", "ELLSZAMLA", "TARTOZIK", "OSSZEG")
        balances = {}
        for _, lines in postings:
            for account, debit, amount, *_ in lines:
                balances[account] = balances.get(account, 0) + (amount if debit else -amount)
        for account, m in balances.items():
            contra = "492" if account < "5" else "493"
            pairs = [journal_lines(closing[i:i + 2], *fields) for i in range(0, len(closing), 2)
                     if closing[i + 1]["SZAMLASZAM"] == account]
            expect_equal(f"{sub}: the closing pair of {account}", pairs,
                         [[(contra, "", m > 0, abs(m)), (account, contra, m < 0, abs(m))]])
        expect_equal(f"{sub}: old settings", (f.setting(old, "aktuális év")["SZOVEG"],
                                              f.setting(old, "aktuális hónap")["ERTEK1"]), ("25", 7))
        expect_equal(f"{sub}: old backups", sorted(p.name for p in (old / "mentes").iterdir()), sorted(BACKUPS))
        # The new tree: the opening posting from the journal as it was before the closing.
        expect_equal(f"{sub}: new settings", (f.setting(opened, "aktuális év")["SZOVEG"],
                                              f.setting(opened, "aktuális hónap")["ERTEK1"]), ("26", 1))
        expect_equal(f"{sub}: new backups (the old year's gone)",
                     [p.name for p in (opened / "mentes").iterdir()], ["ment24_1231.zip"])
        for gone in ["_sz_tavir.dbf", "25sz_tavir.dbf"]:
            if (opened / gone).exists():
                raise CaseFailure(f"{opened / gone} is in the new tree")
        rows = f.rows(opened / "sz_tavir.dbf")
        expect_equal(f"{sub}: posting, kind, month and date of the opening",
                     sorted(set(journal_lines(rows, "IKTATOSZAM", "TIPUS", "HONAP", "SZ_DATUM"))),
                     [(1, "0", 1, "2026-01-01")])
        want = {"alfa": [(2, "491", "", False, 1_050_000, None), (3, "384", "491", True, 1_050_000, None),
                         (5, "491", "", True, 50_000, 17), (6, "454", "491", False, 50_000, 17)],
                "cegek/beta": [(2, "491", "", False, 200_000, 18), (3, "311", "491", True, 200_000, 18)]}[sub]
        expect_equal(f"{sub}: the opening lines",
                     journal_lines(rows, "AL_IKTATO", "SZAMLASZAM", "ELLSZAMLA", "TARTOZIK", "OSSZEG", "PARTNERKOD"),
                     want)
    expect_equal("new settings of the program folder", (f.setting(new, "aktuális év")["SZOVEG"],
                                                        f.setting(new, "aktuális hónap")["ERTEK1"]), ("26", 1))
    # The shortcut: the new folder's bookkeeping program, valid for the desktop.
    shortcut = f.desktop / "Tavira 2026.desktop"
    expect_equal("the desktop folder", [p.name for p in f.desktop.iterdir()] if f.desktop.is_dir() else None,
                 [shortcut.name])
    if not shortcut.stat().st_mode & stat.S_IXUSR:
        raise CaseFailure(f"{shortcut} is not executable")
    text = shortcut.read_text(encoding="utf-8")
    for line in [f'Exec="{new}/tavira"', f"Path={new}", "Name=Tavira 2026"]:
        if line not in text.splitlines():
            raise CaseFailure(f"{shortcut} lacks the line {line!r}:\n{text}")
    validator = shutil.which("desktop-file-validate")
    if not validator:
        print("note: desktop-file-validate is not installed (desktop-file-utils, see tools/install-deps.sh): "
              "the shortcut was not validated")
        return
    p = subprocess.run([validator, str(shortcut)], capture_output=True, timeout=60)
    if p.returncode != 0:
        raise CaseFailure(f"desktop-file-validate refuses {shortcut}: {(p.stdout + p.stderr).decode('utf-8', 'replace')}")


def year_change_refused(target_kept):
    """Nothing made: no new folder (or the one there as it was), no shortcut, the old tree as it was."""
    def check(f: Folders):
        new = f.beside("tavira2026")
        if target_kept:
            expect_equal("the existing target folder", snapshot(new), {"marad.txt": b"marad"})
        elif new.exists():
            raise CaseFailure(f"{new} was left behind")
        if f.desktop.exists():
            raise CaseFailure(f"{f.desktop} was made")
    return check


def all_of(*checks):
    def check(f: Folders):
        for c in checks:
            c(f)
    return check


# The table of cases ----------------------------------------------------------

CASES = []

# The short date format must write dates "yyyy.MM.dd.": a format that does not
# (none set under the C locale, or points followed by blanks) is offered first.
# (case, registry value at start, script, registry after, a second start)
for name, start_value, script, after, second in [
    ("date_format_unset_yes", None, "date_format_yes.scn", short_date_is([GOOD_SHORT_DATE]), True),
    ("date_format_unset_no", None, "date_format_no.scn", short_date_is(None), False),
    ("date_format_blanks_yes", "yyyy. MM. dd.", "date_format_yes.scn", short_date_is([GOOD_SHORT_DATE]), True),
    ("date_format_blanks_no", "yyyy. MM. dd.", "date_format_no.scn", registry_bytes_kept("yyyy. MM. dd."), False),
]:
    # The offer opens no company; Nem writes nothing, Igen registry.ini only.
    # (The program folder's settings table gains its year row at creation,
    # before the offer.)
    runs = [Run(script, after=after, unchanged=("company",) if second else ("company", "config"))]
    if second:
        runs.append(Run("date_format_accepted.scn"))
    CASES.append(Case(name, one_company(short_date=start_value), runs))

# The README's first steps on a Hungarian desktop: the first start's date
# format offer, then the company's data, current accounts, partners, the
# first posting with its partner, the month change and the exit's backup.
CASES.append(Case("readme_first_steps", readme_folder, [
    Run("readme_date_format.scn", locale="hu_HU.UTF-8", after=short_date_is([GOOD_SHORT_DATE])),
    Run("readme_first_steps.scn", locale="hu_HU.UTF-8", after=readme_books),
]))

CASES.append(Case("date_format_write_fails", registry_unwritable,
                  [Run("date_format_failed.scn", unchanged=("company", "config"))]))

CASES += [
    Case("two_companies", two_companies, [Run("two_companies.scn")]),
    Case("one_company", one_company(), [Run("one_company.scn")]),
    Case("program_folder_company", program_folder_company, [Run("program_folder_company.scn")]),
    Case("ini_editor_enter", one_company(SMALL_INI), [
        Run("ini_editor_return.scn", after=ini_bytes_are([""] + SMALL_INI)),
        Run("ini_editor_buttons.scn",
            after=ini_bytes_are([";", "nyomtató=", "", "[ADATOK]", "név1=Árvíztűrő Tükörfúrógép Kft.", "[MÉRLEG]"])),
    ]),
    Case("enter_key_after_editor", one_company(SMALL_INI), [Run("enter_key_after_editor.scn")]),
    Case("log_in_wait", one_company(), [
        Run("add_user.scn"),
        Run("log_in.scn"),
        Run("log_in_menu_locked.scn", status=1, stderr_has=["log_in_menu_locked.scn:3:", "the menu bar is not enabled"]),
        Run("log_in_wrong.scn"),
    ]),
    Case("ini_editor_unstorable", one_company(SMALL_INI), [
        Run("ini_editor_unstorable.scn", after=ini_bytes_are(SMALL_INI)),
    ]),
    Case("printer_unreadable_ini", unreadable_ini, [Run("printer_unreadable_ini.scn", after=unreadable_ini_left_alone)]),
    Case("lists_menu", one_company(), [Run("lists_menu.scn")]),
]

# The printer choice: (case, tavira.ini at start, script, tavira.ini after)
for name, start, script, after in [
    ("printer_cancel",
     [";", "nyomtató=Régi nyomtató", "", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS, "printer_cancel.scn",
     [";", "nyomtató=", "", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS),
    ("printer_named_every_line",
     [";", "nyomtató=A", "[ADATOK]", "név1=Próba Kft.", "nyomtató=B"] + OPENING_SECTIONS, "printer_named.scn",
     [";", "nyomtató=Irodai Ő-1", "[ADATOK]", "név1=Próba Kft.", "nyomtató=Irodai Ő-1"] + OPENING_SECTIONS),
    ("printer_pdf_file",
     [";", "nyomtató=Régi nyomtató", "", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS, "printer_pdf.scn",
     [";", "nyomtató=Régi nyomtató", "", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS),
    ("printer_named_appended",
     [";", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS, "printer_named.scn",
     [";", "[ADATOK]", "név1=Próba Kft."] + OPENING_SECTIONS + ["nyomtató=Irodai Ő-1"]),
]:
    CASES.append(Case(name, one_company(start), [Run(script, after=ini_bytes_are(after))]))

# The year change (yearopen's window), the whole run and the runs refused.
CASES += [
    Case("year_change", year_change_folders,
         [Run("year_change.scn", program="yearopen", after=year_change_done)]),
    Case("year_change_target_exists", year_change_target_exists,
         [Run("year_change_target_exists.scn", program="yearopen", unchanged=("program",),
              after=all_of(year_change_refused(True), task_running(True)))]),
    Case("year_change_copy_fails", year_change_copy_fails,
         [Run("year_change_copy_fails.scn", program="yearopen", unchanged=("program",),
              after=year_change_refused(False))]),
]

# The player itself: what makes a run fail, and steps inside a wait on `mode`.
CASES += [
    Case("player_unanswered_dialog", one_company(short_date=None),
         [Run("player_expect_mode.scn", status=1,
              stderr_has=["a dialog came with no answer queued", "Elvégezzem a módosítást ?"])]),
    Case("player_unused_answer", one_company(),
         [Run("player_unused_answer.scn", status=1, stderr_has=['answers queued for dialogs that never came: "Igen"'])]),
    Case("player_wrong_answer", one_company(short_date=None),
         [Run("player_wrong_answer.scn", status=1, stderr_has=['the answer "OK" is no button of the question'])]),
    Case("player_missing_widget", one_company(),
         [Run("player_missing_widget.scn", status=1, stderr_has=["player_missing_widget.scn:3: click Button99",
                                                                 "no widget is named Button99"])]),
    Case("player_failed_check", one_company(),
         [Run("player_failed_check.scn", status=1, stderr_has=["player_failed_check.scn:2: expect ListBox1 Másik Kft.",
                                                               'ListBox1 shows "Próba Kft."'])]),
    Case("player_menu_slash", one_company(),
         [Run("player_menu_slash.scn", status=1, stderr_has=['no menu item "Szállító"'])]),
    Case("player_menu_bar_absent", two_companies,
         [Run("player_menu_bar_absent.scn", status=1, stderr_has=["the menu bar is not on the window"])]),
    Case("player_after_close", one_company(),
         [Run("player_after_close.scn", status=1, stderr_has=["player_after_close.scn:7: expect-visible ListBox1 no",
                                                              "the main window has closed"])]),
    Case("player_not_ended", one_company(),
         [Run("player_not_ended.scn", status=1, stderr_has=["the main window is still open"])]),
    Case("player_check_stretched", one_company(), [Run("player_check_stretched.scn")]),
    Case("player_steps_inside_wait", one_company(),
         [Run("player_steps_inside_wait.scn",
              stdout_has=['ListBox1: "Próba Kft."\nthe wait of line 2 ended\n',
                          'könyvtárban találja" -> "OK"\nthe wait of line 10 ended (the window closes)\n'])]),
]


# ------------------------------------------------------------------ running

def snapshot(root: Path):
    """Every file and folder under root with its contents (other kinds of file by their kind)."""
    def content(p):
        if p.is_file():
            return p.read_bytes()
        return "folder" if p.is_dir() else "other"
    return {str(p.relative_to(root)): content(p) for p in sorted(root.rglob("*"))}


def play(player, folders: Folders, run: Run, locale_name):
    script = HERE / run.script
    runtime = folders.config.parent / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG", "XDG_"))}
    locale_name = run.locale or locale_name  # a run that names its locale plays in it in both runs of the case
    env.update(LANG=locale_name, LC_ALL=locale_name, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=str(folders.config),
               XDG_RUNTIME_DIR=str(runtime), HOME=str(folders.home))
    roots = {"company": folders.program / "ceg1", "config": folders.config, "program": folders.program}
    before = {name: snapshot(roots[name]) for name in run.unchanged}
    options = []
    if run.program != "tavira":
        options += ["--program", run.program]
        if folders.task:
            options += ["--task", str(folders.task.resolve())]
    try:
        p = subprocess.run([player, *options, str(folders.program), str(script)], env=env, capture_output=True,
                           timeout=120, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise CaseFailure(f"{run.script}: the player did not end within 120 s")
    out = p.stdout.decode("utf-8", "replace")
    err = p.stderr.decode("utf-8", "replace")
    print(f"--- {run.script}: status {p.returncode}")
    if out:
        print(out, end="" if out.endswith("\n") else "\n")
    if err:
        print(err, end="" if err.endswith("\n") else "\n", file=sys.stderr)
    if p.returncode != run.status:
        raise CaseFailure(f"{run.script}: exit status {p.returncode}, expected {run.status}")
    for text in run.stderr_has:
        if text not in err:
            raise CaseFailure(f"{run.script}: stderr lacks {text!r}")
    for text in run.stdout_has:
        if text not in out:
            raise CaseFailure(f"{run.script}: stdout lacks {text!r}")
    for name, files in before.items():
        after = snapshot(roots[name])
        changed = sorted(k for k in files.keys() | after.keys() if files.get(k) != after.get(k))
        if changed:
            raise CaseFailure(f"{run.script}: the {name} folder changed: {', '.join(changed)}")
    if run.after:
        run.after(folders)


def run_case(case: Case, player, installation, table_tool, locale_name):
    missing = [t for t in COMPANY_TABLES + ["tavira.ini", NAV_FOLDER] if not (installation / t).exists()]
    if missing:
        raise CaseFailure(f"{installation} lacks the installation's {', '.join(missing)}: build first")
    with tempfile.TemporaryDirectory(prefix=f"scenario_{case.name}_") as tmp:
        folders = Folders(Path(tmp) / "program", Path(tmp) / "config", installation, table_tool)
        folders.config.mkdir()
        try:
            case.setup(folders)
            for run in case.runs:
                play(player, folders, run, locale_name)
        finally:
            # Only the processes this case started, by their own handles.
            for process in folders.started:
                if process.poll() is None:
                    process.send_signal(signal.SIGKILL)
                process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the names of the cases")
    parser.add_argument("--player", help="the scenario player (build/scenario)")
    parser.add_argument("--program", help="the installation's program folder (build/program)")
    parser.add_argument("--table-tool", help="tests/tables/interop/table_tool, for the cases that write or read tables")
    parser.add_argument("--locale", default="C", help="the programs' LANG and LC_ALL (default C)")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        for case in CASES:
            print(case.name)
        return 0
    if not (args.player and args.program and args.case):
        parser.error("--player, --program and a case are needed")
    by_name = {c.name: c for c in CASES}
    if args.case not in by_name:
        parser.error(f"no case {args.case!r}")
    try:
        # A locale that is not installed would leave the programs in C unnoticed.
        locale.setlocale(locale.LC_ALL, args.locale)
    except locale.Error:
        print(f"FAILED {args.case}: the locale {args.locale} is not installed", file=sys.stderr)
        return 1
    try:
        run_case(by_name[args.case], args.player, Path(args.program).resolve(),
                 Path(args.table_tool).resolve() if args.table_tool else None, args.locale)
    except CaseFailure as e:
        print(f"FAILED {args.case}: {e}", file=sys.stderr)
        return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
