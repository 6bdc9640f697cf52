/*
 * Finds the block device a path lies on and reads its bus from the names in the device's sysfs
 * path.
 */
#include "core/platform/RemovableDrive.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

int GetDriveBusType(const QString &path, const QString &sysfsRoot)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return BusUnknown;
    // Device 8:17 gives "/sys/dev/block/8:17". A file system without a block device, such as
    // tmpfs, has no such entry and ends as BusUnknown.
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysfsRoot).arg(major(st.st_dev)).arg(minor(st.st_dev));
    const QFileInfo info(link);
    if (!info.exists())
        return BusUnknown;
    // The canonical path runs through every bus the device hangs off, e.g.
    // /sys/devices/pci0000:00/.../usb2/2-1/.../block/sdb/sdb1.
    const QString device = info.canonicalFilePath();
    if (device.isEmpty())
        return BusUnknown;
    const QStringList parts = device.split('/', Qt::SkipEmptyParts);
    // Goes from the root down, so the first matching bus name decides.
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1String("usb")))
            return BusUsb;
        if (part.startsWith(QLatin1String("fw")) || part == QLatin1String("firewire"))
            return BusIeee1394;
    }
    return BusOther;
}

} // namespace platform
