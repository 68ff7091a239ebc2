/*
 * Lays out a fixed-width name, a stretching meter bar and a fixed-width readout in one row. It
 * then takes the parts out of keyboard focus and presents the whole row to assistive technology as
 * a single named element.
 */
#include "app/components/MeterRow.h"

#include <QHBoxLayout>

#include "app/components/MeterBar.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

MeterRow::MeterRow(const QString& name, double fraction, const QString& readout, const QColor& tint, int nameWidth,
                   int readoutWidth, QWidget* parent)
    : QWidget(parent),
      name_(new ToneLabel(name, TextStyle::callout)),
      bar_(new MeterBar(fraction, tint, 5)),
      readout_(new ToneLabel(readout, TextStyle::callout, Tone::secondary)) {
    name_->setElideMode(Qt::ElideRight);
    name_->setFixedWidth(nameWidth);
    name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    readout_->setElideMode(Qt::ElideRight);
    readout_->setFixedWidth(readoutWidth);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(name_);
    row->addWidget(bar_, 1);
    row->addWidget(readout_);
    // One element for assistive technology: the name, with the readout as its value.
    setAccessibleName(name);
    setAccessibleDescription(readout);
    // None of the parts accepts keyboard focus.
    for (QWidget* part : {static_cast<QWidget*>(name_), static_cast<QWidget*>(bar_), static_cast<QWidget*>(readout_)})
        part->setFocusPolicy(Qt::NoFocus);
}

}  // namespace spanwell
