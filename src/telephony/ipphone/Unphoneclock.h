#pragma once
// The clock of the IP-phone side: the timers of the link and of the extension states come
// from a PhoneClock, so that a test can run their timing without sleeping.
#include <QDateTime>

#include <functional>
#include <memory>

// A main-window timer: repeats every interval while active, like the handlers expect (each
// handler stops its timer first).
class PhoneTimer
{
public:
    virtual ~PhoneTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    std::function<void()> onTimeout;
};

class PhoneClock
{
public:
    virtual ~PhoneClock() = default;
    virtual QDateTime Now() const = 0;
    virtual std::unique_ptr<PhoneTimer> MakeTimer(int intervalMs) = 0;
};
// The wall clock and QTimer.
std::shared_ptr<PhoneClock> SystemPhoneClock();
