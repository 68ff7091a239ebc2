#pragma once

#include <QWidget>

#include "model/HistoryRecords.h"

namespace spanwell {

class ColorDot;
class ToneLabel;

// One line of the report's "What changed" list: the date, a dot in the
// severity's colour, the title over the detail, and the change of the health
// score.
class EventRow : public QWidget {
    Q_OBJECT
public:
    explicit EventRow(const TimelineEvent& event, QWidget* parent = nullptr);

    QString dateText() const;
    QString deltaText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    TimelineEvent event_;
    ToneLabel* date_;
    ColorDot* dot_;
    ToneLabel* delta_;
};

}  // namespace spanwell
