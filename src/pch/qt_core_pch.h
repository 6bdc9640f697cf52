#pragma once
// The Qt Core headers nearly every unit of the layers without windows includes; precompiled
// once for them. No Gui, no widget header: a widget included in these layers fails to
// compile.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <vector>
