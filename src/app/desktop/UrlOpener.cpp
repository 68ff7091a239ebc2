/*
 * Hands URLs to QDesktopServices and passes on whether it opened them.
 */
#include "app/desktop/UrlOpener.h"

#include <QDesktopServices>

namespace spanwell {

bool DesktopUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace spanwell
