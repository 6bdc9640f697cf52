#pragma once
// Whether a file lies on a drive attached by USB or IEEE 1394, told from the block device's
// place in the device tree (sysfs), as the storage bus type query tells it on Windows.
#include <QString>

namespace platform {

enum BusType { BusUnknown = 0, BusIeee1394 = 4, BusUsb = 7, BusOther = 11 };

// sysfsRoot is "/sys" except in tests, which lay out a small tree of their own.
int GetDriveBusType(const QString &path, const QString &sysfsRoot = QStringLiteral("/sys"));

} // namespace platform
