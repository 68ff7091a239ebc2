#pragma once

#include <QWidget>
#include <cstdint>

namespace spanwell {

// The storage health gauge: a ring filled to the score out of 100 in the
// band's colour, with the score in its middle. 78 points square.
class HealthGauge : public QWidget {
    Q_OBJECT
public:
    explicit HealthGauge(QWidget* parent = nullptr);
    void setScore(int64_t score);
    int64_t score() const { return score_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t score_ = 0;
};

}  // namespace spanwell
