/*
 * Shows the stored excluded paths as a list and edits the store through the folder picker and a
 * remove button. Each edit writes to settings first, then reads the whole list back into paths_
 * before rebuilding the rows, so the rows show what the store returned after the edit. reload
 * rebuilds the rows. refresh updates the empty view, the remove button and the count.
 */
#include "app/settings/ExclusionSettings.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"
#include "app/desktop/FolderPicker.h"
#include "model/Formatters.h"
#include "scan/ExcludedPaths.h"

namespace spanwell {

namespace {
// Rows keep the path's bytes beside their display text, so selection and removal use the exact
// stored path whatever displayText shows.
constexpr int pathRole = Qt::UserRole;  // the raw bytes of the row's path
}

ExclusionSettings::ExclusionSettings(Settings& settings, FolderPicker* picker, QWidget* parent)
    : QWidget(parent), settings_(settings), picker_(picker), paths_(storedExcludedPaths(settings)) {
    auto* title = new ToneLabel(localizedText("Never scan these paths"), TextStyle::headline);
    auto* note = new ToneLabel(localizedText("Spanwell skips them entirely on the next scan and never proposes "
                                             "anything inside them."),
                               TextStyle::caption, Tone::secondary);
    note->setWordWrap(true);

    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAlternatingRowColors(true);
    list_->setMinimumHeight(220);
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideMiddle);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(textStyleSpec(TextStyle::callout).pixelSize);
    list_->setFont(mono);
    empty_ = new UnavailableView("hand.raised", localizedText("No exclusions"),
                                 localizedText("Every readable folder is measured."));
    // The empty view lies over the list and lets clicks pass through to it. Both are shown at
    // once, and raising the empty view makes it draw on top.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* listArea = new QWidget;
    auto* stack = new QStackedLayout(listArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(empty_);
    stack->addWidget(list_);
    empty_->raise();

    add_ = new ActionButton(QString(), ActionButton::Look::bordered, "plus");
    remove_ = new ActionButton(QString(), ActionButton::Look::bordered, "minus");
    for (ActionButton* button : {add_, remove_}) button->setHorizontalPadding(4);
    add_->setAccessibleName(localizedText("Add Path…"));
    add_->setToolTip(localizedText("Add Path…"));
    remove_->setAccessibleName(localizedText("Remove"));
    remove_->setToolTip(localizedText("Remove"));
    count_ = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(count_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(8);
    column->addWidget(title);
    column->addWidget(note);
    column->addWidget(listArea, 1);
    column->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, &ExclusionSettings::addExclusions);
    connect(remove_, &QPushButton::clicked, this, &ExclusionSettings::removeSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this, &ExclusionSettings::refresh);
    reload();
}

std::optional<std::string> ExclusionSettings::selection() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Single selection makes the first selected item the only one.
    return selected.front()->data(pathRole).toByteArray().toStdString();
}

void ExclusionSettings::addExclusions() {
    // With no picker the add button does nothing.
    if (!picker_) return;
    const std::vector<std::string> chosen = picker_->pickFolders(window(), localizedText("Exclude"));
    if (chosen.empty()) return;  // cancelled
    // paths_ is read back from the store instead of having chosen appended, so it matches whatever
    // the store kept.
    addExcludedPaths(settings_, chosen);
    paths_ = storedExcludedPaths(settings_);
    reload();
}

void ExclusionSettings::removeSelected() {
    const std::optional<std::string> path = selection();
    if (!path) return;
    removeExcludedPath(settings_, *path);
    paths_ = storedExcludedPaths(settings_);
    list_->clearSelection();
    reload();
}

void ExclusionSettings::reload() {
    // The selection goes by path, so it survives the rows being made anew.
    const std::optional<std::string> selected = selection();
    {
        // Signals are blocked while rows are made, so clearing and reselecting do not call refresh
        // for each change. refresh runs once after the block ends.
        QSignalBlocker quiet(list_);
        list_->clear();
        bool reselected = false;
        for (const std::string& path : paths_) {
            auto* item = new QListWidgetItem(fromUtf8(displayText(path)), list_);
            item->setData(pathRole, QByteArray::fromStdString(path));
            item->setToolTip(item->text());
            // Only the first row with the selected path is reselected, should paths_ hold the same
            // path twice.
            if (!reselected && selected && *selected == path) {
                item->setSelected(true);
                reselected = true;
            }
        }
    }
    refresh();
}

void ExclusionSettings::refresh() {
    empty_->setVisible(paths_.empty());
    // Remove is enabled only while a row is selected, and itemSelectionChanged keeps this current.
    remove_->setEnabled(selection().has_value());
    count_->setText(localizedText("^[%lld path](inflect: true)", {static_cast<long long>(paths_.size())}));
}

}  // namespace spanwell
