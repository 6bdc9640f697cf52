#pragma once
// How the main program meets its companion: the program it starts and the parameter it
// passes. The two programs share no code beyond these names.
#include <QString>

inline QString CompanionProgram()
{
    return QStringLiteral("TideWatch.exe");
}

inline QString TodayParameter()
{
    return QStringLiteral("PARAM_TODAY");
}
