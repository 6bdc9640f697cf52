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

// The environment variable that carries the hand-over's one-time login from the main
// program through the companion and back ("<token>:<user id>"). It lives only in the two
// programs' environments, never in a file.
inline const char *HandOverVariable()
{
    return "TARNWICK_HANDOVER";
}
