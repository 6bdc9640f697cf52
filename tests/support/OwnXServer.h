#pragma once
// An X server of the test's own (Xvfb) for a child program to show its windows on; killed, the
// program's display is gone, as at a dropped remote session or an X server that died.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

class OwnXServer
{
public:
    ~OwnXServer() { Kill(); }
    // The display's name (":<n>"); empty when there is no Xvfb or it did not start.
    QString Start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000) || !QTest::qWaitFor([&] { return server_.canReadLine(); }, 20000))
            return {};
        return QLatin1Char(':') + QString::fromLatin1(server_.readLine()).trimmed();
    }
    void Kill()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.kill();
        server_.waitForFinished(10000);
    }

private:
    QProcess server_;
};
