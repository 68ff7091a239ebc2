/*
 * Builds a header row: a column holding the title and the optional subtitle, both cut at the tail,
 * followed by an optional accessory pinned to the top right. The stretch under the texts keeps
 * them at the top when the accessory is taller.
 */
#include "app/components/CardHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/components/ToneLabel.h"

namespace spanwell {

CardHeader::CardHeader(const QString& title, std::optional<QString> subtitle, QWidget* accessory, QWidget* parent)
    : QWidget(parent), title_(new ToneLabel(title, TextStyle::headline)), accessory_(accessory) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    if (subtitle) {
        subtitle_ = new ToneLabel(*subtitle, TextStyle::caption, Tone::secondary);
        subtitle_->setElideMode(Qt::ElideRight);
        texts->addWidget(subtitle_);
    }
    title_->setElideMode(Qt::ElideRight);
    texts->addStretch(1);
    // The texts take the width the accessory leaves (the flexible gap of the row).
    row->addLayout(texts, 1);
    // Without an accessory, the text column takes the whole row.
    if (accessory_) row->addWidget(accessory_, 0, Qt::AlignTop | Qt::AlignRight);
}

}  // namespace spanwell
