/*
 * Reads a spreadsheet back as rows of cell texts by running another program on it and parsing what
 * that program prints or writes. Both readers start a child process, block until it ends or a time
 * limit passes, and split its UTF-8 text into lines and then cells. The xlrd path takes
 * tab-separated text from standard output and passes Python's own error text back, while the
 * LibreOffice path picks up a CSV file and shows a failure only as an empty list. Empty lines are
 * dropped in both, so an index into the result need not be the sheet's row number.
 */
#include "SheetReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {
// Debian's own interpreter, where the package installs the reader.
const QString kPython = QStringLiteral("/usr/bin/python3");
} // namespace

bool XlrdInstalled()
{
    // An interpreter that is missing or takes over 20 s makes waitForFinished false, so the answer
    // is a plain no.
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QList<QStringList> XlrdCells(const QString &xls, QString *error)
{
    QProcess reader;
    // With "-c" the path arrives as sys.argv[1]. Bytes are encoded by hand so that the locale
    // cannot change them, and xlrd gives numbers as floats, so a cell of 3 reads "3.0".
    reader.start(kPython, {QStringLiteral("-c"),
                           QStringLiteral("import sys, xlrd\n"
                                          "b = xlrd.open_workbook(sys.argv[1])\n"
                                          "s = b.sheet_by_index(0)\n"
                                          "for r in range(s.nrows):\n"
                                          "    cells = [str(s.cell_value(r, c)) for c in range(s.ncols)]\n"
                                          "    sys.stdout.buffer.write(('\\t'.join(cells) + '\\n').encode('utf-8'))\n"),
                           xls});
    QList<QStringList> rows;
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(reader.readAllStandardError());
        return rows;
    }
    // Only empty lines are skipped; empty cells stay, so "a\t\t" gives three cells and the columns
    // keep their places.
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        rows << line.split(u'\t');
    return rows;
}

bool LibreOfficeInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QList<QStringList> LibreOfficeCells(const QString &input, const QString &infilter, const QString &work)
{
    // Exactly one slash ends the base, since the profile and csv names are appended to it
    // directly.
    const QString base = work.endsWith(u'/') ? work : work + u'/';
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    office.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + base + QStringLiteral("profile"),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!infilter.isEmpty())
        args << QStringLiteral("--infilter=") + infilter;
    // Comma-separated, double quotes, UTF-8 out: only the reading side is under test.
    args << QStringLiteral("--convert-to") << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")
         << QStringLiteral("--outdir") << base + QStringLiteral("csv") << input;
    office.start(QStringLiteral("soffice"), args);
    office.waitForFinished(120000);
    // LibreOffice replaces only the last suffix, as completeBaseName does: "a.b.xls" becomes
    // "a.b.csv".
    QFile file(base + QStringLiteral("csv/") + QFileInfo(input).completeBaseName() + QStringLiteral(".csv"));
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList cells;
        for (QString cell : line.split(u',')) {
            // The length test keeps a lone quote as it is, for it both starts and ends with one.
            if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
                cell = cell.mid(1, cell.size() - 2);
            cells << cell;
        }
        rows << cells;
    }
    return rows;
}
