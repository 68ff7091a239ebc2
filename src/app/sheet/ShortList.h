#pragma once

#include <QScrollArea>

namespace spanwell {

// A list in a vertical scroll area at most `maximumHeight` high: shorter
// content shrinks the area to it, taller content scrolls (never sideways).
QScrollArea* shortList(QWidget* content, int maximumHeight);

}  // namespace spanwell
