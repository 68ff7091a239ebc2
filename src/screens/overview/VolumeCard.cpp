/*
 * Draws one volume as a card: its name and subtitle, a badge pill, a meter of the used fraction,
 * and the used and free texts. All of these come from volumeCardLook() and share one named colour,
 * resolved in the card's scheme. build() makes the whole content widget anew, both at construction
 * and on every palette change. The context menu offers a single reveal action that goes to the
 * optional FileRevealer.
 */
#include "screens/overview/VolumeCard.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <memory>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/MeterBar.h"
#include "app/components/Pill.h"
#include "app/components/ToneLabel.h"
#include "app/desktop/FileRevealer.h"
#include "model/Formatters.h"
#include "screens/overview/SnapshotsLook.h"

namespace spanwell {

VolumeCard::VolumeCard(const VolumeInfo& volume, FileRevealer* revealer, QWidget* parent)
    : Card(15, 0, parent), volume_(volume), revealer_(revealer) {
    // The card takes the volume's name for accessibility.
    setAccessibleName(fromUtf8(displayText(volume.name)));
    build();
}

void VolumeCard::build() {
    // Made again when the scheme changes: the tints are the scheme's.
    delete content_;
    content_ = new QWidget;
    const VolumeCardLook look = volumeCardLook(volume_);
    // One tint, resolved once per build, colours both the badge and the meter.
    const QColor tint = namedColor(look.tint, schemeOf(*this));

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new ToneLabel(fromUtf8(displayText(volume_.name)), TextStyle::body);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    name->setElideMode(Qt::ElideRight);
    auto* subtitle = new ToneLabel(fromUtf8(displayText(volume_.subtitle())), TextStyle::caption, Tone::tertiary);
    subtitle->setElideMode(Qt::ElideRight);
    names->addWidget(name);
    names->addWidget(subtitle);
    top->addLayout(names, 1);
    top->addWidget(new Pill(fromUtf8(look.badge), tint), 0, Qt::AlignTop);
    column->addLayout(top);

    column->addSpacing(5);
    column->addWidget(new MeterBar(look.usedFraction, tint, 8));

    auto* figures = new QHBoxLayout;
    auto* used = new ToneLabel(fromUtf8(look.usedText), TextStyle::caption, Tone::secondary);
    auto* free = new ToneLabel(fromUtf8(look.freeText), TextStyle::caption, Tone::secondary);
    figures->addWidget(used);
    figures->addStretch(1);
    figures->addWidget(free);
    column->addLayout(figures);
    addWidget(content_);
}

void VolumeCard::reveal() {
    // Without a revealer this does nothing.
    if (revealer_) revealer_->reveal(volume_.url.path);
}

QMenu* VolumeCard::makeContextMenu() {
    auto* menu = new QMenu(this);
    QAction* reveal = menu->addAction(controlText("Reveal in Finder"));
    // With no revealer the action is disabled rather than removed, so the menu always has its one
    // entry.
    reveal->setEnabled(revealer_ != nullptr);
    connect(reveal, &QAction::triggered, this, &VolumeCard::reveal);
    return menu;
}

void VolumeCard::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is parented to the card, but the unique_ptr deletes it as soon as exec() returns,
    // so menus do not pile up under the card.
    std::unique_ptr<QMenu> menu(makeContextMenu());
    menu->exec(event->globalPos());
}

void VolumeCard::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    // Rebuilds only after the base class has handled the change, so the tints are taken from the
    // new scheme.
    if (event->type() == QEvent::PaletteChange) build();
}

}  // namespace spanwell
