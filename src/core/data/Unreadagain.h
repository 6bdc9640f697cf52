#pragma once
// A window's read that the server did not give, run again by itself once the connection is
// back: not over a row being typed in the window's set, but once that row is saved or given
// up, since the read closes the set and the typed row with it.
// A new row whose commit answer was lost and which the user then gave up may be on the server:
// the window's read of what it shows is run again (at once when the server answers, otherwise
// once it is back), so that the row is seen and not typed in a second time.
// One object per window, living on the window's thread.
#include <QObject>

#include <QString>

#include <functional>

class SqlDataSet;

class ReadAgainWhenBack : public QObject
{
public:
    // `readShown` reads again what the window shows now.
    ReadAgainWhenBack(SqlDataSet *set, std::function<void()> readShown, QObject *window);

    // The read to run once the connection is back (the last one kept is run).
    void Keep(std::function<void()> read);
    // Nothing is left to read again: a read of the same thing has run.
    void Drop();
    bool Kept() const { return bool(read_); }
    // Run on a connection back with nothing kept (a list's pages that were not given, say).
    void OtherwiseWhenBack(std::function<void()> work) { otherwise_ = std::move(work); }
    // Runs the kept read now, or once no row is being typed, if the connection is up then.
    void RunWhenFree();
    // True while the set shows what the server holds: read, no read kept, the connection up.
    bool Shows() const;
    // Work that must see what the server holds (a kept draft taken onto its stored row, which a
    // read not given cannot tell from a row deleted): run now when the set shows it, otherwise
    // once a read has been given (the last one asked for is run).
    void WhenShown(std::function<void()> work);
    // Shows(); when it does not, `work` is kept for WhenShown.
    bool ShowsOrRunsLater(std::function<void()> work);

    // Where a kept draft's stored row `oid` is, for the window to take the draft onto it.
    enum class DraftRow { Found, Gone, NotYet };
    // Looks in what the set shows, then, while the set shows what the server holds, lets
    // `readWider` read what holds the row (the row by its key, its day) and looks again. A row
    // not found when the server did not give those reads is NotYet, never Gone (a read not given
    // cannot tell a row deleted): `offerAgain` runs once a read is given.
    DraftRow FindDraftRow(const QString &oid, const std::function<void()> &readWider, std::function<void()> offerAgain);

private:
    SqlDataSet *set_;
    std::function<void()> readShown_;
    std::function<void()> read_;
    std::function<void()> otherwise_;
    std::function<void()> whenShown_;
    void RunWhenShownSoon();
};
