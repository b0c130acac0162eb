"""The reference walk of bench_journal: sums osszeg by account, debit and
credit apart, over the live records of a journal, read with dbfread.

Usage: /usr/bin/python3 dbfread_walk.py JOURNAL.dbf

Prints one line per account, sorted: account, debit total, credit total.
"""
import sys

from dbfread import DBF, FieldParser


class SkipMemos(FieldParser):
    """The walk needs no memo text; ours does not read it either."""

    def parseM(self, field, data):
        return None


def main():
    table = DBF(sys.argv[1], encoding="cp852", lowernames=True, parserclass=SkipMemos)
    sums = {}
    for record in table:  # deleted records are skipped by dbfread
        account = (record["szamlaszam"] or "").strip()
        amount = record["osszeg"] or 0
        pair = sums.setdefault(account, [0, 0])
        pair[0 if record["tartozik"] else 1] += amount
    for account in sorted(sums):
        print(account, sums[account][0], sums[account][1])


if __name__ == "__main__":
    main()
