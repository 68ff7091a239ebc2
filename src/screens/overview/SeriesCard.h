#pragma once

#include "app/components/Card.h"
#include "screens/overview/PerformanceReportLook.h"

class QHBoxLayout;

namespace spanwell {

class MetricValue;
class Pill;
class SeriesChart;

// A text broken into lines of at most `width`, no more than `maxLines` of
// them: the last one shown ends in an ellipsis when the text goes on.
QStringList noteLines(const QString& text, const QFont& font, int width, int maxLines);

// One trend of the performance report: its title, the latest value with its
// change over the whole series, a short note, and the chart.
class SeriesCard : public Card {
    Q_OBJECT
public:
    explicit SeriesCard(const SeriesSpec& spec, QWidget* parent = nullptr);

    // A new run of points of the same series (a live point moves on).
    void setPoints(std::vector<SeriesPoint> points);

    QString valueText() const;
    QString changeText() const;
    SeriesChart* chart() const { return chart_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showChange();

    SeriesSpec spec_;
    MetricValue* value_;
    QHBoxLayout* figures_;
    QWidget* changeSlot_ = nullptr;
    QColor changeTint_;
    Pill* change_ = nullptr;
    SeriesChart* chart_;
};

}  // namespace spanwell
