/*
 * Wraps content in a frameless vertical scroll area. Its fixed height is the content's size hint
 * at call time, capped at maximumHeight.
 */
#include "app/sheet/ShortList.h"

#include <algorithm>

namespace spanwell {

QScrollArea* shortList(QWidget* content, int maximumHeight) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(std::min(maximumHeight, content->sizeHint().height()));
    return area;
}

}  // namespace spanwell
