// Upgrades of older table layouts and old data, made when a company is opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tables/dbf.h"

namespace upgrades {

// _sz_tavir.dbf and .dbt: a copy of the journal, made before a column is widened.
void backupJournal(const std::filesystem::path& journal);

// The journal's first pass: TIPUS C 1, ELOZMENY C 15, BIZ_SZAM widened to 25
// and AFASZAZ to 10 (after a backup), MUNKATIP (set to 1 on every line with a job code).
// The table must be closed.  Each change runs only when it is needed.
void upgradeJournalFirstPass(const std::filesystem::path& journal);
// The second pass: FIZ_MOD C 11, added or widened (after a backup).
void upgradeJournalSecondPass(const std::filesystem::path& journal);
// The chart of accounts: OSSZEG N 12 added; MERLEG, SZAMLA, AT_SZAMLA dropped.
void upgradeChart(const std::filesystem::path& chart);

// The number of the last posting when it does not balance: its head lines
// (empty contra account) against its other lines, counting the VAT of a last
// line of kind "F" (reverse charge).  nullopt when it balances or the journal
// is empty.
std::optional<int64_t> unbalancedLastPosting(const tables::Table& journal);

// The first posting's head lines lose their partner code, and its lines
// without a VAT amount get 0.
void tidyFirstPosting(tables::Table& journal);

// Data of versions before 2.08: VAT lines on the placeholder account "ÁFA"
// get the payable or reclaimable VAT account by their contra account's class
// and side.  A line whose account setting is missing keeps its placeholder.
// Returns how many lines changed.
int migrateVatPlaceholder(tables::Table& journal, const std::string& payable, const std::string& reclaimable);

// Whether a data version is below "2.08", compared as text character by character.
bool versionBelow208(const std::string& version);

}  // namespace upgrades
