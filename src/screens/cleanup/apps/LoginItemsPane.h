#pragma once

#include <QWidget>
#include <vector>

#include "app/bridge/ViewContext.h"
#include "model/ScanRecords.h"

class QVBoxLayout;

namespace spanwell {

class ToggleSwitch;
class ToneLabel;

// The login items that run at login, each with a switch: the user's own
// entries switch through the store (a refused switch stays as it was);
// system entries are shown with their switch disabled.
class LoginItemsPane : public QWidget {
    Q_OBJECT
public:
    explicit LoginItemsPane(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    ToneLabel* heading() const { return heading_; }
    // The switch of each row, in the rows' order.
    const std::vector<ToggleSwitch*>& switches() const { return switches_; }
    const std::vector<LoginItem>& items() const { return items_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeRow(size_t index);
    void toggle(size_t index);

    const ViewContext& context_;
    ToneLabel* heading_;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<LoginItem> items_;
    std::vector<ToggleSwitch*> switches_;
    bool shown_ = false;  // rows built at least once
};

}  // namespace spanwell
