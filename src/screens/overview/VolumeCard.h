#pragma once

#include "app/components/Card.h"
#include "model/ScanRecords.h"

class QMenu;

namespace spanwell {

class FileRevealer;

// One mounted volume: its name and kind, a badge, a bar of its used share
// and the used and free bytes. Its context menu shows it in the file manager.
class VolumeCard : public Card {
    Q_OBJECT
public:
    // `revealer` may be null (then the menu has nothing to offer).
    VolumeCard(const VolumeInfo& volume, FileRevealer* revealer, QWidget* parent = nullptr);

    const VolumeInfo& volume() const { return volume_; }
    // The context menu's one action: shows the volume in the file manager.
    void reveal();
    // The context menu, owned by the card until the caller deletes it.
    QMenu* makeContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();

    VolumeInfo volume_;
    FileRevealer* revealer_;
    QWidget* content_ = nullptr;
};

}  // namespace spanwell
