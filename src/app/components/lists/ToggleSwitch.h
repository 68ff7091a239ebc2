#pragma once

#include <QAbstractButton>

namespace spanwell {

// A small on/off switch (the platform's mini switch): a rounded track, in the
// accent colour when on, with a white knob. A click only asks (`clicked`);
// the switch shows what its owner sets, so a refused change leaves it as it was.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
};

}  // namespace spanwell
