#pragma once

#include <QPoint>
#include <string>

class QWidget;

namespace spanwell {

class FileRevealer;

// The context menu of a listed file: "Reveal in Finder" (in this build's
// wording), which shows `path` in the file manager. The entry is disabled
// where the desktop offers no revealer.
void showRevealMenu(QWidget* parent, const QPoint& globalPosition, FileRevealer* revealer, const std::string& path);

}  // namespace spanwell
