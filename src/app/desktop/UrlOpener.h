#pragma once

#include <QUrl>

namespace spanwell {

// Opens a URL with the desktop's handler for it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no handler took it.
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

}  // namespace spanwell
