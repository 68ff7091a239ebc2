/*
 * Shows a caption below a list as plain text that wraps onto further lines. The bar material is
 * painted with a hairline along the top edge.
 */
#include "screens/cleanup/large/FootnoteBar.h"

#include <QVBoxLayout>

#include "app/components/ToneLabel.h"
#include "app/components/lists/BarMaterial.h"

namespace spanwell {

FootnoteBar::FootnoteBar(const QString& text, QWidget* parent)
    : QWidget(parent), label_(new ToneLabel(text, TextStyle::caption, Tone::tertiary)) {
    // Plain text, so markup-like characters in a file name or message show as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    // One extra pixel at the top keeps the text clear of the hairline that paintBarMaterial draws
    // along the top edge.
    column->setContentsMargins(16, 9 + 1, 16, 9);  // the hairline above
    column->setSpacing(0);
    column->addWidget(label_);
}

void FootnoteBar::setText(const QString& text) { label_->setText(text); }
QString FootnoteBar::text() const { return label_->text(); }

void FootnoteBar::paintEvent(QPaintEvent*) { paintBarMaterial(*this, Qt::TopEdge); }

}  // namespace spanwell
