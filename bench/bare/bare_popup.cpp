// The bare baseline of the outside ring-to-pop-up measurement (bench/ringpopup_outside.sh):
// what a ring needs at the least, in a plain Qt program. It logs in to the same manager peer
// as the program does, reads the same frames from it, and for each DialBegin to the own
// extension does the same keyed look-up of the caller on an embedded connection to the same
// database and maps a plain window, titled as the program's known-caller pop-up, with the
// caller's name. The window closes itself after a second, as the program's pop-up does with
// view_time=1, so that every ring maps a new one.
//   bare_popup DATABASE_FILE PORT [EXTENSION] [TITLE]
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiengine.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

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

// The caller's name by the look-up the program's ring runs, or an empty text.
QString LookUp(QSqlDatabase db, const QString &number)
{
    const SqlCondition c = CallerMatchCondition(db, number);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ADDR WHERE " + c.where);
    for (const QVariant &v : c.values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(QStringLiteral("NAME")).toString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Between two rings no window is open: the program lives on until the peer goes.
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bare_popup DATABASE_FILE PORT [EXTENSION] [TITLE]\n");
        return 2;
    }
    QSqlDatabase db = OpenTestDatabase(args.at(1), QStringLiteral("bare-popup"));
    if (!db.isOpen())
        return 1;
    const QByteArray own = "/" + (args.size() > 3 ? args.at(3) : QStringLiteral("201")).toLatin1() + "-";
    const QString title = args.size() > 4 ? args.at(4) : QString::fromUtf8("발신자 정보 확인");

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
            const QString name = LookUp(db, FormatPhoneNumber(number, 1).trimmed());
            auto *w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(title);
            auto *layout = new QVBoxLayout(w);
            layout->addWidget(new QLabel(name.isEmpty() ? number : name, w));
            w->resize(360, 240);
            w->show();
            QTimer::singleShot(1000, w, &QWidget::close);
        }
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(args.at(2).toUInt()));
    return app.exec();
}
