"""The books survive a rebuild and a reinstall: the installation's tables and
settings reach a folder only where they are missing.

usage: test_installation.py MAKE_TABLES TAVIRA_START TABLE_TOOL TEMPLATES_FOLDER BUILD_FOLDER

Drives the steps that touch the books: the build's step on the program folder
(make_tables), the run command's start in the user's own folder (tavira-start,
from a program folder whose tavira is a stand-in that records where it ran),
and `cmake --install` of the real build, twice.
"""

import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

MAKE_TABLES = TAVIRA_START = TABLE_TOOL = TEMPLATES = BUILD = None

POSTING = ["IKTATOSZAM=1", "AL_IKTATO=1", "SZAMLASZAM=384", "ELLSZAMLA=4111", "TARTOZIK=true", "OSSZEG=2500000",
           "MEGNEVEZES=Törzstőke befizetése"]


def run(*args, env=None, check=True):
    p = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=120, env=env)
    if check and p.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, args))}: {p.returncode}\n{p.stdout}\n{p.stderr}")
    return p


def journal(folder, name="sz_tavir.dbf"):
    out = run(TABLE_TOOL, "dump", os.path.join(folder, name)).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def post(folder, name="sz_tavir.dbf"):
    run(TABLE_TOOL, "add", os.path.join(folder, name), *POSTING)


def has_account_name(folder, name):
    return any(row["SZAMLANEV"] == name for row in journal(folder, "sz_nev.dbf"))


def folder_bytes(folder):
    out = {}
    for root, _, files in os.walk(folder):
        for name in files:
            out[os.path.relpath(os.path.join(root, name), folder)] = read(os.path.join(root, name))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


# A stand-in for the program: records its folder and arguments, then ends.
STAND_IN = b"""#!/bin/sh
printf '%s\\n' "$PWD" "$0" "$@" > "$PWD/ran.txt"
"""


class Installation(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.templates = os.path.join(self.root, "templates")
        shutil.copytree(TEMPLATES, self.templates)
        # The program folder as the build lays it out.
        self.program = os.path.join(self.root, "program")
        self.build_step()
        shutil.copy2(TAVIRA_START, os.path.join(self.program, "tavira-start"))
        write(os.path.join(self.program, "tavira"), STAND_IN + b"# 1\n", 0o755)
        write(os.path.join(self.program, "yearopen"), b"#!/bin/sh\n# 1\n", 0o755)
        write(os.path.join(self.program, "tavira.ver"), b"7.10\r\n")
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home}

    def tearDown(self):
        self.tmp.cleanup()

    def build_step(self):
        run(MAKE_TABLES, self.program, self.templates)

    def start(self, *args, env=None):
        return run(os.path.join(self.program, "tavira-start"), *args, env=env or self.env)

    def change_the_sources(self):
        path = os.path.join(self.templates, "chart.csv")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(";Pénztár;", text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(";Pénztár;", ";Házipénztár;"))

    def test_the_users_folder_is_made_on_the_first_start_and_its_books_survive_a_rebuild(self):
        folder = os.path.join(self.home, ".local", "share", "tavira")
        first = self.start("--egy", "két szó")
        self.assertIn(folder, first.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        ran = read(os.path.join(folder, "ran.txt")).decode().splitlines()
        self.assertEqual(ran, [folder, os.path.join(folder, "tavira"), "--egy", "két szó"])
        for name in ["m1adatok.dbf", "sz_nev.dbf", "sz_tukor.dbf", "beszamolo.dbf", "sz_tavir.dbf",
                     "sz_tavir.dbt", "partner.dbf", "munkak.dbf", "tavira.ini", "nav/kszamla.dbf",
                     "nav/ktetel.dbf", "nav/bszamla.dbf", "nav/btetel.dbf", "tavira", "yearopen", "tavira.ver"]:
            with self.subTest(file=name):
                self.assertTrue(os.path.isfile(os.path.join(folder, name)))
        self.assertEqual(read(os.path.join(folder, "sz_nev.dbf")), read(os.path.join(self.program, "sz_nev.dbf")))

        # The bookkeeper's first posting and company name.
        post(folder)
        ini = os.path.join(folder, "tavira.ini")
        write(ini, read(ini).replace(b"n\xe9v1=", b"n\xe9v1=Alfa Kft."))
        books = {name: read(os.path.join(folder, name))
                 for name in ["sz_tavir.dbf", "sz_tavir.dbt", "sz_nev.dbf", "tavira.ini", "m1adatok.dbf"]}

        # A change to the sources and a rebuild: the build's step, a new program.
        self.change_the_sources()
        os.remove(os.path.join(self.program, "sz_nev.dbf"))
        self.build_step()
        # Written again until the file system's clock has moved past the
        # user's copy: the new program is newer than that copy.
        deadline = time.monotonic() + 10
        while True:
            write(os.path.join(self.program, "tavira"), STAND_IN + b"# 2\n", 0o755)
            if (os.stat(os.path.join(self.program, "tavira")).st_mtime_ns >
                    os.stat(os.path.join(folder, "tavira")).st_mtime_ns or time.monotonic() > deadline):
                break
            time.sleep(0.001)
        again = self.start()
        self.assertNotIn("elkészült", again.stderr)
        for name, data in books.items():
            with self.subTest(kept=name):
                self.assertEqual(read(os.path.join(folder, name)), data)
        self.assertEqual(len(journal(folder)), 1)
        self.assertEqual(journal(folder)[0]["OSSZEG"], 2500000)
        # The new program is the folder's; the missing table was made from the new sources.
        self.assertTrue(read(os.path.join(folder, "tavira")).endswith(b"# 2\n"))
        self.assertEqual(read(os.path.join(folder, "ran.txt")).decode().splitlines(), [folder, os.path.join(folder, "tavira")])
        self.assertTrue(has_account_name(self.program, "Házipénztár"))
        self.assertFalse(has_account_name(folder, "Házipénztár"))
        self.assertTrue(has_account_name(folder, "Pénztár"))

    def test_a_program_folder_that_holds_books_keeps_them_through_a_rebuild(self):
        post(self.program)
        before = folder_bytes(self.program)
        self.change_the_sources()
        self.build_step()
        self.assertEqual(folder_bytes(self.program), before)
        self.assertEqual(len(journal(self.program)), 1)

    def test_the_folder_can_be_named_and_a_folder_copied_from_windows_gets_no_second_journal(self):
        folder = os.path.join(self.root, "könyvek")
        os.makedirs(os.path.join(folder, "NAV"))
        shutil.copy2(os.path.join(self.program, "sz_tavir.dbf"), os.path.join(folder, "SZ_TAVIR.DBF"))
        shutil.copy2(os.path.join(self.program, "sz_tavir.dbt"), os.path.join(folder, "SZ_TAVIR.DBT"))
        post(folder, "SZ_TAVIR.DBF")
        write(os.path.join(folder, "TAVIRA.INI"), b"[ADATOK]\r\nn\xe9v1=B\xe9ta Bt.\r\n")
        shutil.copy2(os.path.join(self.program, "nav", "kszamla.dbf"), os.path.join(folder, "NAV", "KSZAMLA.DBF"))
        env = dict(self.env, TAVIRA_FOLDER=folder)
        self.start(env=env)
        names = sorted(os.listdir(folder))
        self.assertNotIn("sz_tavir.dbf", names)
        self.assertNotIn("sz_tavir.dbt", names)
        self.assertNotIn("tavira.ini", names)
        self.assertNotIn("nav", names)
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "NAV"))),
                         ["KSZAMLA.DBF", "bszamla.dbf", "btetel.dbf", "ktetel.dbf"])
        self.assertIn("partner.dbf", names)
        self.assertEqual(len(journal(folder, "SZ_TAVIR.DBF")), 1)
        self.assertEqual(read(os.path.join(folder, "TAVIRA.INI")), b"[ADATOK]\r\nn\xe9v1=B\xe9ta Bt.\r\n")
        # XDG_DATA_HOME, when set, holds the folder. A memo file left without
        # its journal gets no new journal beside it: a table and its memo go
        # in together or not at all.
        data = os.path.join(self.root, "data")
        os.makedirs(os.path.join(data, "tavira"))
        write(os.path.join(data, "tavira", "sz_tavir.dbt"), b"a memo of other books")
        self.start(env=dict(self.env, XDG_DATA_HOME=data))
        self.assertTrue(os.path.isfile(os.path.join(data, "tavira", "ran.txt")))
        self.assertFalse(os.path.exists(os.path.join(data, "tavira", "sz_tavir.dbf")))
        self.assertEqual(read(os.path.join(data, "tavira", "sz_tavir.dbt")), b"a memo of other books")
        self.assertTrue(os.path.isfile(os.path.join(data, "tavira", "partner.dbf")))
        # A placement stopped between the journal's memo file (which goes in
        # first) and the journal: the next start puts the journal beside it.
        stopped = os.path.join(self.root, "stopped")
        os.mkdir(stopped)
        shutil.copy2(os.path.join(self.program, "sz_tavir.dbt"), os.path.join(stopped, "sz_tavir.dbt"))
        self.start(env=dict(self.env, TAVIRA_FOLDER=stopped))
        self.assertEqual(len(journal(stopped, "sz_tavir.dbf")), 0)
        self.assertEqual(read(os.path.join(stopped, "sz_tavir.dbt")), read(os.path.join(self.program, "sz_tavir.dbt")))

    def test_a_new_folder_gets_the_installations_own_tables_in_any_letter_case(self):
        # Books an earlier build kept beside the programs, in the letter case
        # of a folder copied from Windows: the build's step keeps them, and a
        # new user folder still gets the installation's own empty tables.
        for name in ["sz_tavir.dbf", "sz_tavir.dbt", "sz_nev.dbf", "tavira.ini"]:
            os.rename(os.path.join(self.program, name), os.path.join(self.program, name.upper()))
        post(self.program, "SZ_TAVIR.DBF")
        ini = os.path.join(self.program, "TAVIRA.INI")
        write(ini, read(ini).replace(b"n\xe9v1=", b"n\xe9v1=R\xe9gi Kft."))
        kept = folder_bytes(self.program)
        self.build_step()
        self.assertEqual(folder_bytes(self.program), kept)
        folder = os.path.join(self.root, "új")
        self.start(env=dict(self.env, TAVIRA_FOLDER=folder))
        self.assertEqual(journal(folder), [])
        self.assertNotIn(b"R\xe9gi", read(os.path.join(folder, "tavira.ini")))
        self.assertTrue(has_account_name(folder, "Pénztár"))
        own = os.path.join(self.program, ".telepites")
        self.assertEqual(read(os.path.join(folder, "sz_nev.dbf")), read(os.path.join(own, "sz_nev.dbf")))
        # The installation's own copy in another letter case is read too.
        os.rename(os.path.join(own, "sz_nev.dbf"), os.path.join(own, "SZ_NEV.DBF"))
        other = os.path.join(self.root, "másik")
        self.start(env=dict(self.env, TAVIRA_FOLDER=other))
        self.assertTrue(has_account_name(other, "Pénztár"))
        # Without its own copy the installation starts nothing and makes no folder.
        shutil.rmtree(own)
        third = os.path.join(self.root, "harmadik")
        p = run(os.path.join(self.program, "tavira-start"), env=dict(self.env, TAVIRA_FOLDER=third), check=False)
        self.assertEqual(p.returncode, 1)
        self.assertIn(".telepites", p.stderr)
        self.assertFalse(os.path.exists(third))

    def test_a_start_that_cannot_make_the_folder_says_so_and_starts_nothing(self):
        blocker = os.path.join(self.root, "file")
        write(blocker, b"x")
        p = run(os.path.join(self.program, "tavira-start"), env=dict(self.env, TAVIRA_FOLDER=blocker), check=False)
        self.assertEqual(p.returncode, 1)
        self.assertIn("tavira-start:", p.stderr)
        self.assertIn(blocker, p.stderr)
        self.assertEqual(read(blocker), b"x")

    def test_a_second_install_keeps_the_installed_books(self):
        prefix = os.path.join(self.root, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix)
        for name in ["tavira", "yearopen", "tavira-start", "tavira.ver", "sz_tavir.dbf", "tavira.ini",
                     "nav/btetel.dbf"]:
            with self.subTest(installed=name):
                self.assertTrue(os.path.isfile(os.path.join(prefix, name)))
        post(prefix)
        ini = os.path.join(prefix, "tavira.ini")
        write(ini, read(ini).replace(b"n\xe9v1=", b"n\xe9v1=Alfa Kft."))
        os.rename(os.path.join(prefix, "partner.dbf"), os.path.join(prefix, "PARTNER.DBF"))
        books = {name: read(os.path.join(prefix, name)) for name in ["sz_tavir.dbf", "sz_tavir.dbt", "tavira.ini"]}
        os.remove(os.path.join(prefix, "munkak.dbf"))
        run("cmake", "--install", BUILD, "--prefix", prefix)
        for name, data in books.items():
            with self.subTest(kept=name):
                self.assertEqual(read(os.path.join(prefix, name)), data)
        self.assertEqual(len(journal(prefix)), 1)
        self.assertNotIn("partner.dbf", os.listdir(prefix))
        self.assertTrue(os.path.isfile(os.path.join(prefix, "munkak.dbf")))


if __name__ == "__main__":
    MAKE_TABLES, TAVIRA_START, TABLE_TOOL, TEMPLATES, BUILD = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1])
