// Filters over a table's records, written as the program writes them:
//   kiegyenlit<>true     ((szamlaszam>=8) and (szamlaszam<9))
//   (partnerkod='12') and (kiegyenlit=false) and ((szamlaszam='454*') ...)
//   SORSZAM <> ''        osszeg=5 or afa=5
// A blank logical counts as false and a blank number as 0; a quoted value
// ending in "*" matches every text that begins with the part before it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "tables/dbf.h"

namespace tables {

class Filter {
public:
    // TableError on a syntax error or an unknown field (at the first match).
    static Filter parse(std::string_view expression);
    // A predicate built in code.
    static Filter predicate(std::function<bool(const Table&, uint32_t)> test);

    bool matches(const Table& table, uint32_t recno) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    std::function<bool(const Table&, uint32_t)> test_;
};

}  // namespace tables
