#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace spanwell {

// Where the one instance of a session is claimed: the well-known name on
// the session bus, or, where there is no bus, a lock and a local socket in
// the user's runtime folder.
struct InstancePlace {
    QDBusConnection bus{QString()};  // not connected: no bus
    QString busName;                 // also names the lock and the socket
    QString runtimeFolder;

    // The session bus, the application's id and this user's runtime folder.
    static InstancePlace ofThisSession();
};

// One Spanwell per session. The first launch claims the instance and keeps
// it as long as this object lives; a later launch finds it claimed, asks the
// running one to show and raise its main window, and ends. The claim cannot
// be had twice (the bus grants a name to one connection; the lock is the
// kernel's), so two launches at once still leave one instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Claims the instance at `place`, or, when another process holds it,
    // asks that one to show its window and waits for its answer.
    static std::unique_ptr<SingleInstance> claim(const InstancePlace& place);
    ~SingleInstance() override;

    bool isFirst() const { return first_; }
    // A later launch: whether the running one answered.
    bool wasAnswered() const { return answered_; }
    // The running instance: `show` runs for each later launch; once at
    // once when some asked before it was given.
    void onShowRequested(std::function<void()> show);

private:
    SingleInstance() = default;
    void claimOnBus(const InstancePlace& place);
    void claimWithLock(const InstancePlace& place);
    bool askThroughSocket(const QString& socketPath);
    void listen(const QString& socketPath);
    void showRequested();

    bool first_ = false;
    bool answered_ = false;
    std::function<void()> show_;
    bool pending_ = false;
    // On the bus.
    QDBusConnection bus_{QString()};
    QString busName_;
    QString objectPath_;
    // Without a bus.
    int lockFile_ = -1;
    QLocalServer* server_ = nullptr;
};

// What the running instance answers on the session bus.
class InstanceBusObject : public QObject {
    Q_OBJECT
public:
    InstanceBusObject(std::function<void()> asked, QObject* parent) : QObject(parent), asked_(std::move(asked)) {}

public slots:
    Q_SCRIPTABLE void ShowMainWindow() { asked_(); }

private:
    std::function<void()> asked_;
};

}  // namespace spanwell
