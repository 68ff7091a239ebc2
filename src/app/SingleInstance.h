#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace spanwell {

// Where the one instance of a session is claimed: a lock and a local socket
// in the user's runtime folder, and the well-known name on the session bus
// where there is one.
struct InstancePlace {
    QDBusConnection bus{QString()};  // not connected: no bus
    QString busName;                 // also names the lock and the socket
    QString runtimeFolder;

    // The session bus, the application's id and this user's runtime folder.
    static InstancePlace ofThisSession();
};

// One Spanwell per session. The first launch claims the instance and keeps
// it as long as this object lives; a later launch finds it claimed, asks the
// running one to show and raise its main window, and ends. Every launch
// takes the lock first, with or without a bus, so that one with a bus and
// one without still find each other; the holder listens at the socket and
// owns the name on its bus beside it. The claim cannot be had twice (the
// lock is the kernel's), so two launches at once still leave one instance.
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
    // On the bus, where there is one.
    QDBusConnection bus_{QString()};
    QString busName_;
    QString objectPath_;
    // In the runtime folder.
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
