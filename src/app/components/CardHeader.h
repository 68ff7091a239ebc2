#pragma once

#include <QWidget>
#include <optional>

namespace spanwell {

class ToneLabel;

// A card's header: the title (headline) over an optional subtitle (caption,
// secondary), and an accessory at the trailing end. No padding of its own.
class CardHeader : public QWidget {
    Q_OBJECT
public:
    CardHeader(const QString& title, std::optional<QString> subtitle = std::nullopt, QWidget* accessory = nullptr,
               QWidget* parent = nullptr);

    ToneLabel* titleLabel() const { return title_; }
    ToneLabel* subtitleLabel() const { return subtitle_; }  // null without subtitle
    QWidget* accessory() const { return accessory_; }       // null without accessory

private:
    ToneLabel* title_;
    ToneLabel* subtitle_ = nullptr;
    QWidget* accessory_;
};

}  // namespace spanwell
