/*
 * Turns the first command-line parameter into start flags by substring search, so one parameter
 * can set several at once.
 */
#include "core/users/Unstartoptions.h"

#include "core/services/Dayview.h"

StartOptions ParseStartOptions(const QString &firstParameter)
{
    const QString upper = firstParameter.toUpper();
    StartOptions o;
    o.resetPassword = upper.contains(QLatin1String("RESETPWD"));
    o.recall = upper.contains(QLatin1String("RECALL"));
    o.todayContained = upper.contains(QLatin1String("PARAM_TODAY"));
    // Compared with the raw text, so "param_today" sets todayContained but not todayExact.
    o.todayExact = firstParameter == TodayParameter();
    o.clearErrorRecord = upper.contains(QLatin1String("CLEAR_ERROR_RECORD"));
    return o;
}

bool IsLoginSkipped(const QString &firstParameter)
{
    const StartOptions o = ParseStartOptions(firstParameter);
    return o.recall || o.todayContained;
}
