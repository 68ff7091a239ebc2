/*
 * Builds a padded card: a vertical layout inset by the padding holds the children. Painting draws
 * the shared card fill and then its border, in the colours of the widget's scheme, beneath those
 * children.
 */
#include "app/components/Card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/components/CardChrome.h"

namespace spanwell {

Card::Card(int padding, int spacing, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    // Maximum vertically, so the card never grows taller than its content, while it takes all the
    // width offered.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void Card::addWidget(QWidget* child, int stretch, Qt::Alignment alignment) {
    layout_->addWidget(child, stretch, alignment);
}

void Card::addLayout(QLayout* layout) { layout_->addLayout(layout); }

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    auto style = cardChromeStyle(schemeOf(*this));
    paintCardFill(painter, rect(), style);
    paintCardBorder(painter, rect(), style);
}

}  // namespace spanwell
