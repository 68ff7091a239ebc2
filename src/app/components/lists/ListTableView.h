#pragma once

class QTableView;

namespace spanwell {

// A table as the list screens show one: rows without selection or grid,
// alternating backgrounds, no row header, column titles that sort on a click,
// scrolling by pixel. Each screen sets its model, delegate and columns.
QTableView* makeListTable();

}  // namespace spanwell
