#pragma once
// Waiting for the caller's look-up as the user does. A ring waits for its look-up only a
// moment and takes a later answer when it comes (the pop-up, the caller panel, the sound, the
// row and the earlier-call word change then): what a test of a ring checks is what is there
// once that answer is in, however busy the machine is.
#include "telephony/engine/Uncallerlookup.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTest>

// Waits until every look-up and count handed to the look-up thread before the call has
// answered and its answer has been taken on the window's thread, at most `ms`.
inline bool SettleCallerLookups(int ms = 10000)
{
    const std::shared_ptr<CallerLookupJob> marker = StartOnLookupThread([](const QSqlDatabase &db, CallerAnswer &answer) {
        answer.reached = db.isValid() && db.isOpen(); // a marker must not drop the warm connection
    });
    QObject context;
    bool taken = false;
    WhenCallerAnswered(marker, &context, [&taken](const CallerAnswer &) { taken = true; });
    return QTest::qWaitFor([&taken] { return taken; }, ms);
}
