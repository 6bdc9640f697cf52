#pragma once
// Spreadsheet files read back by the programs an office reads them with: the worksheet by
// the xlrd reader of Debian's own Python, either file by LibreOffice headless.
#include <QList>
#include <QString>
#include <QStringList>

// True when Debian's python3 has the xlrd module.
bool XlrdInstalled();
// The cells of the worksheet's first sheet, row by row, as xlrd reads them (numbers in
// Python's str()). Empty with `error` set when xlrd fails.
QList<QStringList> XlrdCells(const QString &xls, QString *error = nullptr);

// True when LibreOffice's soffice is on the PATH.
bool LibreOfficeInstalled();
// Runs LibreOffice headless on `input` with its own profile under `work` in the C.UTF-8
// locale (no Korean locale to guess from) and gives the cells of the CSV it writes.
// `infilter` names LibreOffice's import filter, or is empty for its own guess.
QList<QStringList> LibreOfficeCells(const QString &input, const QString &infilter, const QString &work);
