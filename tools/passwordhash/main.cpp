// Prints the stored form of a password (salted PBKDF2 hash with a fresh random salt), for
// rows that the database build writes, such as the delivered administrator.
//   tarnwick_password_hash PASSWORD [ITERATIONS]
// ITERATIONS is only for the tests' database; the delivered one takes the real count.
#include "core/users/Unpassword.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s PASSWORD [ITERATIONS]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        const int iterations = std::atoi(argv[2]);
        if (iterations <= 0) {
            std::fprintf(stderr, "bad iteration count: %s\n", argv[2]);
            return 2;
        }
        SetPasswordIterationsForTests(iterations);
    }
    const QString hash = HashPassword(QString::fromLocal8Bit(argv[1]));
    std::fputs(hash.toLatin1().constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
