/*
 * Works out job costing from the journal: the per-job cost summary, one job's costing sheet, and
 * the job-table steps around the sheet. JobLines resolves the journal's field handles once, and
 * reads osszeg and afa in place when both are whole-number fields. costSummary groups live lines
 * by stored job code and account; summaryRows and summaryLines turn the groups into text rows and
 * per-job totals. The sheet needs its calls in order. readJobRows and afterReset give the rows as
 * the reset leaves them, and costingSheet distributes the journal over them. resetJobTable then
 * zeroes the table, and writeBack stores the result by record number.
 */
#include "reports/job_costing_logic.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "books/sums.h"
#include "reports/journal_walk.h"
#include "tables/dbf.h"

namespace reports::job_costing {

namespace {

bool blank(std::string_view s) { return trimmedRight(s).empty(); }

// The fields of the journal that job costing reads, in place.
struct JobLines {
    // Without a munkatip field every line's type is 0. Both amount fields must have no decimals
    // for the in-place path; otherwise both are read through the table's value.
    explicit JobLines(const tables::Table& journal)
        : table(journal),
          walk(journal),
          job(walk.field("munkaszam")),
          account(walk.field("szamlaszam")),
          debit(walk.field("tartozik")),
          amount(walk.field("osszeg")),
          vat(walk.field("afa")),
          hasJobType(journal.hasField("munkatip")),
          jobType(hasJobType ? walk.field("munkatip") : tables::RecordWalk::Field{}),
          amountIndex(journal.requireField("osszeg")),
          vatIndex(journal.requireField("afa")),
          wholeAmounts(journal.fields()[static_cast<size_t>(amountIndex)].decimals == 0 &&
                       journal.fields()[static_cast<size_t>(vatIndex)].decimals == 0) {}

    int64_t type(uint32_t r) const { return hasJobType ? walk.integer(r, jobType) : 0; }
    int64_t osszeg(uint32_t r) const { return wholeAmounts ? walk.integer(r, amount) : table.get(r, amountIndex).asInt(); }
    int64_t afa(uint32_t r) const { return wholeAmounts ? walk.integer(r, vat) : table.get(r, vatIndex).asInt(); }
    QString text(std::string_view raw) const { return QString::fromStdString(table.codec().decode(trimmedRight(raw))); }

    const tables::Table& table;
    const tables::RecordWalk walk;
    const tables::RecordWalk::Field job, account, debit, amount, vat;
    const bool hasJobType;
    const tables::RecordWalk::Field jobType;
    const int amountIndex, vatIndex;
    const bool wholeAmounts;
};

}  // namespace

// -0.004 formats as "-0.00" and is printed as "0.00", so a figure that nets to almost nothing
// shows no sign.
QString twoDecimals(double amount) {
    const QString s = QString::number(amount, 'f', 2);
    return s == QStringLiteral("-0.00") ? QStringLiteral("0.00") : s;
}

// ---- the cost summary --------------------------------------------------------------------

std::vector<SummaryRow> costSummary(const tables::Table& journal) {
    const JobLines lines(journal);
    // Keyed by the stored job code and account, which is the munkaszam tag's
    // key; the key of a line is made in one buffer, without an allocation.
    std::unordered_map<std::string, SummaryRow, StoredBytesHash, std::equal_to<>> groups;
    std::string key;
    lines.walk.forEachLive([&](uint32_t r) {
        const std::string_view job = lines.walk.raw(r, lines.job);
        // A line without a job code counts only with job type 3 or 4, and then groups under the
        // blank code.
        if (blank(job)) {
            const int64_t t = lines.type(r);
            if (t != 3 && t != 4) return;
        }
        const std::string_view account = lines.walk.raw(r, lines.account);
        // The key is the untrimmed stored job and account bytes in a reused buffer; the lookup by
        // string_view allocates nothing for an existing group, and a new group decodes its texts
        // once.
        key.assign(job).append(account);
        auto it = groups.find(std::string_view(key));
        if (it == groups.end()) {
            it = groups.try_emplace(key).first;
            it->second.job = lines.text(job);
            it->second.account = lines.text(account);
        }
        SummaryRow& g = it->second;
        // On an account starting with 5 a debit line goes to the debit column; on any other
        // account the columns swap, so a credit line there counts as debit. Only osszeg is added,
        // not afa.
        const bool costAccount = !account.empty() && account[0] == '5';
        const bool debitSide = lines.walk.logical(r, lines.debit) == costAccount;
        books::addOrRefuse(debitSide ? g.debit : g.credit, lines.osszeg(r), journal, r, account);
    });
    std::vector<std::pair<const std::string, SummaryRow>*> ordered;
    ordered.reserve(groups.size());
    for (auto& group : groups) ordered.push_back(&group);
    // Pointers are sorted by key bytes so the groups need not move before each is moved out once.
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<SummaryRow> out;
    out.reserve(ordered.size());
    for (auto* group : ordered) {
        // The row's difference is printed too.
        if (int64_t d = group->second.debit; !books::subtractAmount(d, group->second.credit))
            books::sumTooLargeFor(group->second.account.toStdString());
        out.push_back(std::move(group->second));
    }
    return out;
}

Rows summaryRows(const std::vector<SummaryRow>& rows) {
    // The first and last rows are empty six-cell frames, and cell 0 of every row stays empty.
    Rows out(1, std::vector<QString>(6));
    for (const SummaryRow& r : rows)
        out.push_back({QString(), r.job, r.account, twoDecimals(static_cast<double>(r.debit)),
                       twoDecimals(static_cast<double>(r.credit)), twoDecimals(static_cast<double>(r.debit - r.credit))});
    out.emplace_back(6);
    return out;
}

// The rows between the two frames are summed from their texts, and a total row follows each run of
// one job code and the last run: rows of jobs A, A, B give A, A, total, B, total.
std::vector<SummaryLine> summaryLines(const Rows& rows) {
    std::vector<SummaryLine> out;
    double debit = 0, credit = 0;
    QString job;
    bool any = false;
    auto total = [&] {
        out.push_back({true, {QString(), QString(), QString(), twoDecimals(debit), twoDecimals(credit), twoDecimals(debit - credit)}});
        debit = credit = 0;
    };
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        std::vector<QString> cells = rows[i];
        cells.resize(6);
        if (any && cells[1] != job) total();
        job = cells[1];
        any = true;
        debit += cells[3].trimmed().toDouble();
        credit += cells[4].trimmed().toDouble();
        out.push_back({false, std::move(cells)});
    }
    if (any) total();
    return out;
}

// ---- the costing sheet ---------------------------------------------------------------------

std::vector<JobRow> readJobRows(const tables::Table& jobs) {
    // Deleted records are skipped; each row keeps its record number, which writeBack uses to find
    // it again.
    const int code = jobs.requireField("m_szam");
    const int name = jobs.requireField("megnevezes");
    const int account = jobs.requireField("szamlaszam");
    const int type = jobs.requireField("tipus_kod");
    const int osszeg = jobs.requireField("osszeg");
    const int osszesen = jobs.requireField("osszesen");
    std::vector<JobRow> out;
    for (uint32_t r = 0; r < jobs.recordCount(); ++r) {
        if (jobs.isDeleted(r)) continue;
        JobRow row;
        row.recno = r;
        row.code = jobs.getText(r, code);
        row.name = QString::fromStdString(jobs.getText(r, name));
        row.account = jobs.getText(r, account);
        row.type = static_cast<int>(jobs.get(r, type).asInt());
        row.osszeg = jobs.get(r, osszeg).asDouble();
        row.osszesen = jobs.get(r, osszesen).asDouble();
        out.push_back(std::move(row));
    }
    return out;
}

namespace {

// The job table in m_szam order: by code, ties in the order the rows came.
struct Table {
    std::vector<JobRow> rows;
    std::vector<size_t> seq;  // the order they came in
    std::map<std::string, size_t> firstByCode;
    std::map<std::pair<std::string, std::string>, size_t> firstByCodeAndAccount;
    std::map<std::pair<std::string, int>, size_t> firstByAccountAndType;

    bool before(size_t a, size_t b) const {
        return rows[a].code != rows[b].code ? rows[a].code < rows[b].code : seq[a] < seq[b];
    }
    void add(JobRow row) {
        const size_t i = rows.size();
        rows.push_back(std::move(row));
        seq.push_back(i);
        const JobRow& r = rows.back();
        firstByCode.try_emplace(r.code, i);
        firstByCodeAndAccount.try_emplace({r.code, r.account}, i);
        auto [it, added] = firstByAccountAndType.try_emplace({r.account, r.type}, i);
        if (!added && before(i, it->second)) it->second = i;
    }
    std::optional<size_t> find(const auto& map, const auto& key) const {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<size_t>(it->second);
    }
};

bool startsWith(const std::string& account, char c) { return !account.empty() && account[0] == c; }

// v as a field of decimals places holds it: the nearest, halves to the even number.
double atPrecision(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(v * scale) / scale;
}

}  // namespace

int storedDecimals(const tables::Table& jobs) {
    return jobs.fields()[static_cast<size_t>(jobs.requireField("osszeg"))].decimals;
}

// Only lines on accounts starting with 5 or 9 count, and a group's amount is osszeg plus afa,
// unlike the summary's osszeg alone.
Sheet costingSheet(const tables::Table& journal, std::vector<JobRow> jobRows, const QString& job,
                   const std::map<QString, QString>& chartNames, int decimals) {
    const JobLines lines(journal);
    const QString chosen = job.trimmed();

    // The lines on "5" and "9" summed by stored job code, account and job
    // type, each group with its first line: the walk in the tag's order
    // meets the groups in this order.
    struct Group {
        std::string key;  // job code and account, as the tag orders them
        std::string job, account;
        int type = 0;
        uint32_t first = 0;
        int64_t amount = 0;
    };
    std::unordered_map<std::string, Group, StoredBytesHash, std::equal_to<>> groups;
    std::string key;  // the stored job code and account, and the job type's bytes
    lines.walk.forEachLive([&](uint32_t r) {
        const std::string_view account = lines.walk.raw(r, lines.account);
        if (account.empty() || (account[0] != '5' && account[0] != '9')) return;
        const std::string_view code = lines.walk.raw(r, lines.job);
        const int64_t type = lines.type(r);
        // The type's bytes end the lookup key, so one job and account with two job types make two
        // groups; g.key leaves the type out, and ties between such groups are broken by their
        // first line.
        key.assign(code).append(account).append(reinterpret_cast<const char*>(&type), sizeof type);
        auto it = groups.find(std::string_view(key));
        if (it == groups.end()) {
            it = groups.try_emplace(key).first;
            Group& g = it->second;
            g.key = std::string(code).append(account);
            g.job = lines.table.codec().decode(trimmedRight(code));
            g.account = lines.table.codec().decode(trimmedRight(account));
            g.type = static_cast<int>(type);
            g.first = r;
        }
        int64_t gross = lines.osszeg(r);
        books::addOrRefuse(gross, lines.afa(r), journal, r, account);
        books::addOrRefuse(it->second.amount, gross, journal, r, account);
    });
    std::vector<const Group*> ordered;
    ordered.reserve(groups.size());
    for (const auto& [key, g] : groups) ordered.push_back(&g);
    std::sort(ordered.begin(), ordered.end(), [](const Group* a, const Group* b) {
        return a->key != b->key ? a->key < b->key : a->first < b->first;
    });

    Table t;
    for (JobRow& row : jobRows) t.add(std::move(row));
    for (const Group* g : ordered) {
        const double amount = static_cast<double>(g->amount);
        // Job codes are compared trimmed on both sides; a group without a code is never the chosen
        // job's.
        const bool ofTheJob = !g->job.empty() && QString::fromStdString(g->job).trimmed() == chosen;
        if (ofTheJob) {
            // For the chosen job, the amount goes to the job's first row when that row is type 1
            // with an account. Otherwise it goes to the job's row with the same account, or
            // failing that to a new working row.
            if (const auto first = t.find(t.firstByCode, g->job); first && t.rows[*first].type == 1 && !t.rows[*first].account.empty()) {
                t.rows[*first].osszeg += amount;
            } else if (const auto row = t.find(t.firstByCodeAndAccount, std::pair{g->job, g->account})) {
                t.rows[*row].osszeg += amount;
            } else {
                t.add({std::nullopt, g->job, {}, g->account, g->type, amount, 0, false});
            }
        } else if (const auto key = t.find(t.firstByAccountAndType, std::pair{g->account, g->type})) {
            t.rows[*key].osszesen += amount;
        } else {
            t.add({std::nullopt, {}, {}, g->account, 7, 0, amount, false});
        }
    }

    Sheet sheet;
    Totals& tot = sheet.totals;
    // Keys are type 3 rows on 9 accounts and type 4 rows on 5 accounts, counted from osszesen;
    // every other row of those classes adds osszeg plus osszesen to the other total.
    for (const JobRow& r : t.rows) {
        if (startsWith(r.account, '9')) {
            if (r.type == 3) tot.revenueKeys += r.osszesen;
            else tot.otherRevenue += r.osszeg + r.osszesen;
        } else if (startsWith(r.account, '5')) {
            if (r.type == 4) tot.costKeys += r.osszesen;
            else tot.otherCost += r.osszeg + r.osszesen;
        }
    }
    for (JobRow& r : t.rows) {
        // The part as the table will hold it, so that the sheet and the table agree.
        if (r.type == 3 && tot.revenueKeys != 0 && tot.otherRevenue != 0)
            r.osszeg = atPrecision(r.osszesen * tot.revenueKeys / tot.otherRevenue, decimals);
        if (r.type == 4 && tot.costKeys != 0 && tot.otherCost != 0)
            r.osszeg = atPrecision(r.osszesen * tot.costKeys / tot.otherCost, decimals);
        // An unnamed row takes the chart's name for its trimmed account, or else the account text;
        // named is set only when the text changes, so writeBack stores megnevezes only then.
        if (r.name.trimmed().isEmpty()) {
            const QString account = QString::fromStdString(r.account);
            const auto it = chartNames.find(account.trimmed());
            const QString name = it != chartNames.end() ? it->second : account;
            if (name != r.name) {
                r.name = name;
                r.named = true;
            }
        }
    }

    std::vector<size_t> order(t.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort keeps rows with equal codes in arrival order, giving the m_szam order in which
    // the rows are printed and returned.
    std::stable_sort(order.begin(), order.end(), [&t](size_t a, size_t b) { return t.before(a, b); });

    Rows& out = sheet.reportRows;
    out.assign(1, std::vector<QString>(3));
    const struct {
        const char* heading;
        bool keys;
        char cls;
        const char* total;
    } sections[] = {
        {"Bevételek", false, '9', "Munka összes bevétele"},
        {"Költségek", false, '5', "Munka összes költségei"},
        {"Közvetett bevételek", true, '9', "Összes közvetett bevétel"},
        {"Közvetett költségek", true, '5', "Összes közvetett költség"},
    };
    for (const auto& s : sections) {
        // The "-----" in cell 2 is what utokalkulacio reads as a section heading.
        out.push_back({QString(), QString::fromUtf8(s.heading), QStringLiteral("-----")});
        double sum = 0;
        for (size_t i : order) {
            const JobRow& r = t.rows[i];
            // Direct sections take type 1 rows and key sections take types 3 and 4; rows whose
            // osszeg is 0 are left out, but the section total still prints.
            const bool kind = s.keys ? (r.type == 3 || r.type == 4) : r.type == 1;
            if (!kind || !startsWith(r.account, s.cls) || r.osszeg == 0) continue;
            out.push_back({QString(), r.name, twoDecimals(r.osszeg)});
            sum += r.osszeg;
        }
        out.push_back({QString(), QString::fromUtf8(s.total), twoDecimals(sum)});
    }
    out.emplace_back(3);

    // The rows of t are moved out in sorted order; t is not read after this.
    for (size_t i : order) sheet.rows.push_back(std::move(t.rows[i]));
    return sheet;
}

void resetJobTable(tables::Table& jobs) {
    // Every live row gets osszeg and osszesen set to 0, and rows whose tipus_kod is not 1, 3 or 4
    // are removed after that update.
    const int type = jobs.requireField("tipus_kod");
    // The rows made durable together at the end, not one sync each.
    tables::SyncGroup group{&jobs};
    for (uint32_t r = 0; r < jobs.recordCount(); ++r) {
        if (jobs.isDeleted(r)) continue;
        tables::Record rec = jobs.record(r);
        rec.set("osszeg", 0);
        rec.set("osszesen", 0);
        jobs.update(r, rec);
        const int64_t code = jobs.get(r, type).asInt();
        if (code != 1 && code != 3 && code != 4) jobs.remove(r);
    }
    group.commit();
}

std::vector<JobRow> afterReset(std::vector<JobRow> rows) {
    // Applies the reset's rule to the rows in memory, so the sheet starts from what the table will
    // hold.
    std::erase_if(rows, [](const JobRow& r) { return r.type != 1 && r.type != 3 && r.type != 4; });
    for (JobRow& r : rows) r.osszeg = r.osszesen = 0;
    return rows;
}

void writeBack(tables::Table& jobs, const Sheet& sheet) {
    const int osszeg = jobs.requireField("osszeg");
    const int osszesen = jobs.requireField("osszesen");
    // stored rounds to the field's own decimals, giving an integer value when there are none, so
    // osszeg and osszesen are each stored at their own precision.
    auto stored = [&jobs](int field, double v) -> tables::Value {
        const int decimals = jobs.fields()[static_cast<size_t>(field)].decimals;
        const double rounded = atPrecision(v, decimals);
        if (decimals == 0) return static_cast<long long>(rounded);
        return rounded;
    };
    tables::SyncGroup group{&jobs};  // as the reset: one sync for the run
    for (const JobRow& r : sheet.rows) {
        // Rows without a record number are working rows made by costingSheet and are not written.
        if (!r.recno) continue;
        // A working row that an interrupted run left in the table is removed
        // like this run's own: rows above type 4, and rows of type 1 with an account.
        if (r.type > 4 || (r.type == 1 && !r.account.empty())) {
            jobs.remove(*r.recno);
            continue;
        }
        // A row still at zero and unnamed is left alone, since the reset has already zeroed it.
        if (r.osszeg == 0 && r.osszesen == 0 && !r.named) continue;
        tables::Record rec = jobs.record(*r.recno);
        rec.set(osszeg, stored(osszeg, r.osszeg));
        rec.set(osszesen, stored(osszesen, r.osszesen));
        if (r.named) rec.set("megnevezes", r.name.toStdString());
        jobs.update(*r.recno, rec);
    }
    group.commit();
}

}  // namespace reports::job_costing
