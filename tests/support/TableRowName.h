#pragma once

#include <iterator>
#include <string>

namespace spanwell::testing {

// How a failure names a row of a table of cases: its `name` or `what`, else
// its place in the table.
template <class Row, class Table>
std::string tableRowName(const Row& row, const Table& table) {
    if constexpr (requires { std::string(row.name); })
        return "row \"" + std::string(row.name) + "\"";
    else if constexpr (requires { std::string(row.what); })
        return "row \"" + std::string(row.what) + "\"";
    else
        return "row " + std::to_string(&row - std::data(table)) + " (counted from 0)";
}

}  // namespace spanwell::testing
