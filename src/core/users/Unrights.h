#pragma once
// What the logged-in user may do, read from the USERINFO row the login took: the
// administrator flag DUTY and the rights string SHARE, one character per right counted
// from 0 ("1" on, "0" off). Every window asks here instead of reading SHARE positions.
#include "core/settings/Unsettings.h"
#include "core/users/Unuseredit.h"

#include <QString>

class Rights
{
public:
    Rights(int duty, const QString &share) : duty_(duty), share_(share) {}
    static Rights Of(const UserSettings &settings) { return Rights(settings.DUTY, settings.SHARE); }

    // Administrator (DUTY "T" in the user's row): user administration, backup, restore, tools.
    bool Administrator() const { return duty_ == 1; }

    // Schedule and cash book stay open unless the position says "0", so a user row from
    // before these rights existed keeps them.
    bool Schedule() const { return At(kShareDaily) != QLatin1Char('0'); }
    bool CashBook() const { return At(kShareCash) != QLatin1Char('0'); }
    // Customer statistics, call statistics and the work log need an explicit "1".
    bool CustomerStatistics() const { return At(kShareListReport) == QLatin1Char('1'); }
    bool CallStatistics() const { return At(kShareCtiReport) == QLatin1Char('1'); }
    bool WorkLog() const { return At(kShareDailydoc) == QLatin1Char('1'); }
    // The work log of every user; "0" limits the user to the own entries.
    bool WorkLogOfAllUsers() const { return At(kShareDailydocMydata) != QLatin1Char('0'); }

private:
    // A position beyond the end of the string has no character: neither "0" nor "1".
    QChar At(int position) const { return position < share_.size() ? share_.at(position) : QChar(); }

    int duty_ = 0;
    QString share_;
};
