// Prints the stored form of a password (salted PBKDF2 hash with a fresh random salt), for
// rows that the database build writes, such as the delivered administrator.
//   tarnwick_password_hash PASSWORD
#include "core/users/Unpassword.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PASSWORD\n", argv[0]);
        return 2;
    }
    const QString hash = HashPassword(QString::fromLocal8Bit(argv[1]));
    std::fputs(hash.toLatin1().constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
