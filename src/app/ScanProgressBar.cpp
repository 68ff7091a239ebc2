/*
 * A one-row strip of bar, stage, folder path and folder count that paints its own background and a
 * top divider. setProgress only copies each ScanProgress into the widgets; sizes, margins and
 * colours are fixed at construction.
 */
#include "app/ScanProgressBar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/style/Appearance.h"
#include "app/ScanPlaceholderLook.h"
#include "app/style/Texts.h"
#include "app/components/LinearProgress.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

ScanProgressBar::ScanProgressBar(QWidget* parent)
    : QWidget(parent),
      bar_(new LinearProgress),
      stage_(new ToneLabel(QString(), TextStyle::caption)),
      path_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)),
      count_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)) {
    // A fixed width keeps the bar from resizing as the labels' text changes.
    bar_->setFixedWidth(130);
    path_->setElideMode(Qt::ElideMiddle);
    // The Ignored horizontal policy, together with stretch 1 below, lets the path take whatever
    // width is left and shrink below its text; middle elision then shortens it.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    // One more on top for the divider drawn over the top edge.
    row->setContentsMargins(16, 8, 16, 7);
    row->setSpacing(10);
    row->addWidget(bar_);
    row->addWidget(stage_);
    row->addWidget(path_, 1);
    row->addWidget(count_);
}

void ScanProgressBar::setProgress(const ScanProgress& progress) {
    bar_->setFraction(progress.fraction);
    stage_->setText(fromUtf8(progress.stage));
    path_->setText(fromUtf8(progress.currentPath));
    // The count shows folders only, without the measured bytes the placeholder adds.
    count_->setText(fromUtf8(folderCountText(progress)));
}

void ScanProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    // The bar material: the card's fill, a little translucent over the window.
    QColor material = colors.card;
    material.setAlphaF(0.9);
    // The opaque window colour goes down first, so the 90% card fill blends over it and not over
    // whatever lies behind the widget.
    painter.fillRect(rect(), colors.window);
    painter.fillRect(rect(), material);
    // A one-pixel line at the top edge, which is why the top margin is one more than the bottom
    // one.
    painter.fillRect(QRect(0, 0, width(), 1), colors.separator);
}

}  // namespace spanwell
