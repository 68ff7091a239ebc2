#pragma once

#include <QColor>
#include <QWidget>

namespace spanwell {

class MeterBar;
class ToneLabel;

// A named meter: the name (callout, cut at the tail) in a column of fixed
// width, a mini meter in the width left, and the readout (callout, secondary,
// at the trailing edge) in a column of fixed width; 10 apart.
class MeterRow : public QWidget {
    Q_OBJECT
public:
    MeterRow(const QString& name, double fraction, const QString& readout, const QColor& tint, int nameWidth,
             int readoutWidth, QWidget* parent = nullptr);

    ToneLabel* nameLabel() const { return name_; }
    MeterBar* bar() const { return bar_; }
    ToneLabel* readoutLabel() const { return readout_; }

private:
    ToneLabel* name_;
    MeterBar* bar_;
    ToneLabel* readout_;
};

}  // namespace spanwell
