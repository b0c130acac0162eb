// Rows of a jobs table (munkak.dbf) as the tests write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"

namespace job_rows {

struct Row {
    std::string code;     // m_szam
    std::string name;     // megnevezes
    std::string account;  // szamlaszam
    std::optional<int> type;  // tipus_kod; blank when none
    int64_t osszeg = 0;
    int64_t osszesen = 0;
    bool deleted = false;
};

inline void append(tables::Table& jobs, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        tables::Record r = jobs.blankRecord();
        r.set("m_szam", row.code);
        r.set("megnevezes", row.name);
        r.set("szamlaszam", row.account);
        if (row.type) r.set("tipus_kod", *row.type);
        r.set("osszeg", static_cast<long long>(row.osszeg));
        r.set("osszesen", static_cast<long long>(row.osszesen));
        const uint32_t recno = jobs.append(r);
        if (row.deleted) jobs.remove(recno);
    }
}

}  // namespace job_rows
