#pragma once
// Every fixed-text message box and yes/no question of the program goes through here, so
// that one place decides how they are shown (and tests can answer them).
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

// Shows an information box with the text (caption "확인" unless given).
void ShowMessage(const QString &text, QWidget *parent = nullptr, const QString &caption = QString());
// Asks a yes/no question; true for yes.
bool AskYesNo(const QString &text, QWidget *parent = nullptr, const QString &caption = QString());

// The answers to whether typed work is saved as something ends: yes saves, no drops the
// work, cancel keeps it and stops what was ending.
enum class SaveAnswer { Save, Drop, Keep };
SaveAnswer AskSave(const QString &text, QWidget *parent = nullptr, const QString &caption = QString());

// A box that says work is under way until it is called with an empty text; a later text
// replaces the earlier one. Its bar shows done of total, or runs when total is below 0.
// Without a widget application it does nothing.
void ShowProgressNotice(const QString &text, qint64 done = -1, qint64 total = -1);

// Waits for work that runs on another thread (a search or statistics that read a whole
// table) while this thread's event loop runs, so its windows answer meanwhile: once the work
// has run for a moment, a box (object name "awayWait", title `caption`) shows `progress()`,
// renewed as it runs, and a "중지" button that calls `stop`. Returns when `finished()` is
// true: true, or false when the user stopped it (the work's end is then not waited for).
bool WaitForWorkAway(QWidget *parent, const QString &caption, const std::function<QString()> &progress,
                     const std::function<bool()> &finished, const std::function<void()> &stop);

// Replaces the boxes: the sink receives every message, the answerer every question. An
// empty function restores the real boxes.
void SetMessageSink(std::function<void(const QString &)> sink);
void SetQuestionAnswerer(std::function<bool(const QString &)> answerer);
// AskSave's answerer; without one the question answerer's yes or no answers it.
void SetSaveAnswerer(std::function<SaveAnswer(const QString &)> answerer);

// While one lives, no box is shown and nothing asked: the texts go to the log and every
// question gets no. For an end that no one is there to answer (a quit signal).
class QuietMessages
{
public:
    QuietMessages();
    ~QuietMessages();
    QuietMessages(const QuietMessages &) = delete;
    QuietMessages &operator=(const QuietMessages &) = delete;
};

// The answerer's answer to a question that a form asks with a dialog of its own (the exit
// question); nullopt when no answerer is set and the form must ask the user.
std::optional<bool> AnswerByTest(const QString &text);
