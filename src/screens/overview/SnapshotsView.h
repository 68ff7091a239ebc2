#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"

class QVBoxLayout;

namespace spanwell {

class ActionButton;
class AdaptiveGrid;
class MetricValue;
class ToneLabel;
class VolumeCard;

// The snapshots and volumes screen: the local snapshots of the last scan,
// filtered by the toolbar's search and thinned to the last day through the cleanup sheet, and every
// mounted volume as a card.
class SnapshotsView : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotsView(const ViewContext& context, QWidget* parent = nullptr);

    ActionButton* thinButton() const { return thin_; }
    // The note on thinning under the list; null where nothing can be thinned.
    ToneLabel* footnote() const { return footnote_; }
    QString countText() const;
    // The texts of the list: each snapshot row's name, or the one text
    // saying there is none to show.
    QStringList listTexts() const;
    QList<VolumeCard*> volumeCards() const;

private:
    void refreshSnapshots();
    void refreshVolumes();

    const ViewContext& context_;
    MetricValue* count_;
    ActionButton* thin_;
    ToneLabel* footnote_ = nullptr;
    QVBoxLayout* rows_;
    AdaptiveGrid* volumes_;
};

}  // namespace spanwell
