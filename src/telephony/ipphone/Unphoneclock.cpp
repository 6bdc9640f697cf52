/*
 * Implements the phone clock with the system time and QTimer, so its timers need a running Qt
 * event loop.
 */
#include "telephony/ipphone/Unphoneclock.h"

#include <QObject>
#include <QTimer>

namespace {

class QtPhoneTimer : public PhoneTimer
{
public:
    explicit QtPhoneTimer(int ms)
    {
        timer_.setInterval(ms);
        // The callback is looked up at each timeout, so it may be set or replaced after creation.
        // Capturing this is sound because timer_ is a member and ends with the object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    void SetInterval(int ms) override { timer_.setInterval(ms); }
    int Interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

class SystemClock : public PhoneClock
{
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<PhoneTimer> MakeTimer(int ms) override { return std::make_unique<QtPhoneTimer>(ms); }
};

} // namespace

std::shared_ptr<PhoneClock> SystemPhoneClock()
{
    return std::make_shared<SystemClock>();
}
