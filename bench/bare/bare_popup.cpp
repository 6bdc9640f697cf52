// The bare twin of the outside ring-to-pop-up measurement (bench/ringpopup_outside.sh): what a
// ring needs at the least, in a plain Qt program, done as a careful program would do it. It
// logs in to the same manager peer as the program does and reads the same frames from it; its
// window (titled as the program's known-caller pop-up) and that window's platform window are
// built before the first ring; its connection to the same database is embedded, open and warm
// before the first ring, with the keyed look-up prepared once and run once. For each DialBegin
// to the own extension it runs that prepared statement (the phone search keys joined to the
// contacts, one statement), puts the caller's name in the window and maps it. The window hides
// itself after a second, as the program's pop-up does with view_time=1, so that every ring
// maps it again. It does not write the call row (the program writes it off the pop-up's path)
// nor fill a caller panel. SIGTERM and SIGINT end it in order: the window, the statement and
// the connection are let go before the application.
//   bare_popup DATABASE_FILE PORT [EXTENSION] [TITLE]
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// The value of a header of one frame (names compared without case), or an empty text.
QByteArray Header(const QByteArray &frame, const QByteArray &name)
{
    for (const QByteArray &line : frame.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The caller's name by the prepared keyed look-up: the contacts with a phone search key that
// starts with the number's digits (their first 16). An empty text when none.
QString LookUp(QSqlQuery &q, const QString &number)
{
    q.bindValue(0, GetDigits(number).left(16));
    if (!q.exec() || !q.next())
        return {};
    const QString name = q.value(0).toString();
    q.finish();
    return name;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Between two rings no window is shown: the program lives on until the peer goes.
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bare_popup DATABASE_FILE PORT [EXTENSION] [TITLE]\n");
        return 2;
    }
    const QString connection = QStringLiteral("bare-popup");
    int status = 0;
    {
        QSqlDatabase db = OpenTestDatabase(args.at(1), connection);
        if (!db.isOpen())
            return 1;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
            return 1;
        QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QApplication::quit);

        QSqlQuery lookUp(db);
        lookUp.setForwardOnly(true);
        if (!lookUp.prepare(QStringLiteral("SELECT A.NAME FROM ADDRSEEK S JOIN ADDR A ON A.OID = S.ADDROID "
                                           "WHERE S.KIND = 'T' AND S.SEEKKEY STARTING WITH ?")))
            return 1;
        LookUp(lookUp, QStringLiteral("01000000000")); // warm: the plan, the indexes, the first pages

        const QByteArray own = "/" + (args.size() > 3 ? args.at(3) : QStringLiteral("201")).toLatin1() + "-";
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(args.size() > 4 ? args.at(4) : QString::fromUtf8("발신자 정보 확인"));
        auto *layout = new QVBoxLayout(window.get());
        auto *name = new QLabel(window.get());
        layout->addWidget(name);
        window->resize(360, 240);
        window->winId();
        QTimer hide;
        hide.setSingleShot(true);
        hide.setInterval(1000);
        QObject::connect(&hide, &QTimer::timeout, window.get(), &QWidget::hide);

        QTcpSocket socket;
        QByteArray buffer;
        QObject::connect(&socket, &QTcpSocket::connected, [&] {
            socket.write("Action: Login\r\nUsername: admin\r\nSecret: mirabelt\r\n\r\n");
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, &app, &QApplication::quit);
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            buffer += socket.readAll();
            qsizetype end;
            while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray frame = buffer.left(end);
                buffer.remove(0, end + 4);
                if (Header(frame, "event").toLower() != "dialbegin" || !Header(frame, "destchannel").contains(own))
                    continue;
                const QString number = FromCp949(Header(frame, "calleridnum"));
                const QString found = LookUp(lookUp, FormatPhoneNumber(number, 1).trimmed());
                name->setText(found.isEmpty() ? number : found);
                window->hide(); // a ring while it shows: mapped anew
                window->show();
                hide.start();
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(args.at(2).toUInt()));
        // Once the engine has run a statement: its own handlers, set as it starts its work,
        // would otherwise shut the engine down under the running application and end the
        // process by the signal.
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        status = app.exec();
        socket.abort();
        window.reset();
        // The twin's end is not measured, and the engine's last detach writes its cache out with
        // the file's forced writes (seconds on the benchmark's file, past the script's wait): a
        // reader has nothing to keep, so it leaves at once.
        std::fflush(nullptr);
        ::_exit(status);
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}
