#pragma once

#include <Qt>

class QWidget;

namespace spanwell {

// Paints the material behind a bar that frames a list (the card's fill, a
// little translucent over the window) with a hairline on `dividerEdge`, the
// side the list lies on.
void paintBarMaterial(QWidget& bar, Qt::Edge dividerEdge);

}  // namespace spanwell
