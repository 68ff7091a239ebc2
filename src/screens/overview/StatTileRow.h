#pragma once

#include <QWidget>
#include <array>

#include "screens/overview/DashboardLook.h"

class QGridLayout;
class QTimer;

namespace spanwell {

class ColorDot;

class CaptionLabel;
class MeterBar;
class MetricValue;
class StoreBridge;
class ToneLabel;

// One stat tile: a dot and caption, a large value, a meter and a note.
class StatTile : public QWidget {
    Q_OBJECT
public:
    explicit StatTile(QWidget* parent = nullptr);
    void setContent(const StatTileContent& content);
    const StatTileContent& content() const { return content_; }
    MeterBar* meter() const { return meter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    StatTileContent content_;
    ColorDot* dot_;
    CaptionLabel* label_;
    MetricValue* value_;
    MeterBar* meter_;
    ToneLabel* note_;
};

// The four stat tiles, in as many columns of at least 220 as fit (12 apart).
class StatTileRow : public QWidget {
    Q_OBJECT
public:
    explicit StatTileRow(StoreBridge& bridge, QWidget* parent = nullptr);
    const std::array<StatTile*, 4>& tiles() const { return tiles_; }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeTiles();

    StoreBridge& bridge_;
    QGridLayout* grid_;
    std::array<StatTile*, 4> tiles_{};
    int columns_ = 0;
};

}  // namespace spanwell
