#pragma once
// How the main program meets its companion: the programs they start of each other and the
// parameter they pass. The two programs share no code beyond these names.
#include <QString>

inline QString CompanionProgram()
{
    return QStringLiteral("Tidewatch");
}

inline QString MainProgram()
{
    return QStringLiteral("Tarnwick");
}

inline QString TodayParameter()
{
    return QStringLiteral("PARAM_TODAY");
}
