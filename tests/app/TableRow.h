#pragma once

#include <QTest>
#include <string>

#include "support/TableRowName.h"

namespace spanwell::testing {

// Names the row of a table of cases when a check fails while it lives, as
// Qt Test's data rows do: declared first in the loop's body, it tells the
// failing row (see tableRowName) when a failed check leaves the loop.
class TableRow {
public:
    template <class Row, class Table>
    TableRow(const Row& row, const Table& table)
        : name_(tableRowName(row, table)), failedBefore_(QTest::currentTestFailed()) {}
    TableRow(const TableRow&) = delete;
    TableRow& operator=(const TableRow&) = delete;
    ~TableRow() {
        if (!failedBefore_ && QTest::currentTestFailed()) qWarning("the failure is in the %s", name_.c_str());
    }

private:
    std::string name_;
    bool failedBefore_;
};

}  // namespace spanwell::testing
