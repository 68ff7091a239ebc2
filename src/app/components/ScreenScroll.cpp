/*
 * Wraps a vertical stack of sections in a frameless, transparent scroll area that scrolls only
 * vertically. Sections are inserted above a trailing stretch.
 */
#include "app/components/ScreenScroll.h"

#include <QVBoxLayout>

namespace spanwell {

ScreenScroll::ScreenScroll(QWidget* parent) : QScrollArea(parent), content_(new QWidget), layout_(new QVBoxLayout) {
    setFrameShape(QFrame::NoFrame);
    // Resizable content takes the viewport's width, so sections span it and horizontal scrolling
    // is never needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(16);
    layout_->addStretch(1);  // sections stay at the top of a tall view
    content_->setLayout(layout_);
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content_);
}

// Inserting at count() - 1 keeps the stretch last; after two sections are added, the stretch sits
// at index 2.
void ScreenScroll::addSection(QWidget* section) { layout_->insertWidget(layout_->count() - 1, section); }

void ScreenScroll::addLayout(QLayout* layout) { layout_->insertLayout(layout_->count() - 1, layout); }

}  // namespace spanwell
