/*
 * Shows the monitor's latest sample: a header with a green light and the combined throughput, five
 * meter rows from liveMeters, and a footer sentence from liveFooter. The rows are built once, with
 * names taken from a zero sample. After that, refresh rewrites every bar, tint and readout by
 * index. Refresh runs at construction, on each sample or scan change from the bridge, and on
 * palette changes so the tints follow the colour scheme.
 */
#include "screens/overview/LiveActivityCard.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/CardHeader.h"
#include "app/components/MeterBar.h"
#include "app/components/MeterRow.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/DashboardLook.h"

namespace spanwell {

LiveActivityCard::LiveActivityCard(StoreBridge& bridge, QWidget* parent)
    : FlushCard(parent),
      bridge_(bridge),
      light_(new StatusDot(5)),
      throughput_(new ToneLabel(QString(), TextStyle::caption, Tone::secondary)),
      footer_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)) {
    auto* accessory = new QWidget;
    auto* rate = new QHBoxLayout(accessory);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->setSpacing(5);
    rate->addWidget(light_, 0, Qt::AlignVCenter);
    rate->addWidget(throughput_, 0, Qt::AlignVCenter);
    auto* header = new CardHeader(localizedText("Live activity"), localizedText("Internal drive, sampled every second"),
                                  accessory);
    auto* headerBox = new QWidget;
    auto* headerPad = new QVBoxLayout(headerBox);
    headerPad->setContentsMargins(18, 15, 18, 12);
    headerPad->addWidget(header);
    addWidget(headerBox);
    addDivider();

    auto* meterBox = new QWidget;
    auto* meterColumn = new QVBoxLayout(meterBox);
    meterColumn->setContentsMargins(18, 12, 18, 12);
    meterColumn->setSpacing(9);
    // Only the names are used here; each row starts empty and is filled by the refresh at the end
    // of the constructor.
    const auto contents = liveMeters(SystemSample::zero());
    // The names' column is 100 wide, or as wide as the longest name in this font.
    const QFontMetrics metrics(textFont(TextStyle::callout));
    int nameWidth = 100;
    for (const LiveMeterContent& meter : contents)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(fromUtf8(meter.name)) + 1);
    // meters_ and liveMeters' result both hold five entries, so the same index pairs each row with
    // its meter in liveMeters' order.
    for (size_t i = 0; i < meters_.size(); ++i) {
        meters_[i] = new MeterRow(fromUtf8(contents[i].name), 0, QString(), QColor(), nameWidth, 92);
        meterColumn->addWidget(meters_[i]);
    }
    addWidget(meterBox);
    addDivider();

    footer_->setWordWrap(true);
    footer_->setContentsMargins(18, 12, 18, 12);
    addWidget(footer_);

    // The meters depend on the sample and the footer also on the scan's volume, so either change
    // triggers a refresh.
    connect(&bridge_, &StoreBridge::sampleChanged, this, &LiveActivityCard::refresh);
    connect(&bridge_, &StoreBridge::scanChanged, this, &LiveActivityCard::refresh);
    refresh();
}

void LiveActivityCard::changeEvent(QEvent* event) {
    FlushCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void LiveActivityCard::refresh() {
    // Without a monitor the zero sample is shown, so the card still fills its rows.
    const SystemSample sample = bridge_.monitor() ? bridge_.monitor()->sample().get() : SystemSample::zero();
    const ColorScheme scheme = schemeOf(*this);
    const Date now = Date::now();
    // The light's colour is reapplied on every refresh because the green depends on the current
    // scheme.
    light_->setColor(namedColor(NamedColor::green, scheme));
    throughput_->setText(fromUtf8(liveThroughput(sample)));
    const auto contents = liveMeters(sample);
    for (size_t i = 0; i < meters_.size(); ++i) {
        meters_[i]->bar()->setValue(contents[i].fraction);
        meters_[i]->bar()->setTint(namedColor(contents[i].tint, scheme));
        meters_[i]->readoutLabel()->setText(fromUtf8(contents[i].readout));
        // The readout doubles as the row's accessible description, so screen readers hear the same
        // figure that is shown.
        meters_[i]->setAccessibleDescription(fromUtf8(contents[i].readout));
    }
    // This dereferences the store's scan, so a scan must be present whenever the card refreshes.
    footer_->setText(fromUtf8(liveFooter(sample, bridge_.store().scan->volume, now)));
}

}  // namespace spanwell
