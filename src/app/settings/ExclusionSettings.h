#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace spanwell {

class ActionButton;
class FolderPicker;
class Settings;
class ToneLabel;
class UnavailableView;

// The Exclusions tab: the folders scans never enter (setting::excludedPaths), added
// through the folder picker (several in one run) and removed one selected
// path at a time, both by the scanner's own road (scan/ExcludedPaths.h). The
// stored list is the truth: it is read back after every change. Paths are
// kept as their raw bytes and shown as text.
class ExclusionSettings : public QWidget {
    Q_OBJECT
public:
    // `picker` may be null: "Add Path…" then does nothing.
    ExclusionSettings(Settings& settings, FolderPicker* picker, QWidget* parent = nullptr);

    const std::vector<std::string>& paths() const { return paths_; }
    std::optional<std::string> selection() const;

    QListWidget* list() const { return list_; }
    ActionButton* addButton() const { return add_; }
    ActionButton* removeButton() const { return remove_; }
    ToneLabel* countLabel() const { return count_; }
    UnavailableView* emptyView() const { return empty_; }

    // The picker's run, then the chosen folders added.
    void addExclusions();
    // The selected path removed (every equal entry), the selection cleared.
    void removeSelected();

private:
    void reload();
    void refresh();

    Settings& settings_;
    FolderPicker* picker_;
    std::vector<std::string> paths_;
    QListWidget* list_;
    UnavailableView* empty_;
    ActionButton* add_;
    ActionButton* remove_;
    ToneLabel* count_;
};

}  // namespace spanwell
