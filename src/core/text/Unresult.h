#pragma once
// The outcome of a step that gives a text or fails, said outright: a download gives the file
// it wrote, an upload the name the picture got on the server; a failure gives the reason. An
// empty text stands for neither.
#include <QString>

#include <utility>

struct TextResult
{
    bool ok = false;
    QString value; // what the step gives when it succeeded
    QString error; // why it failed

    static TextResult Success(QString value) { return {true, std::move(value), QString()}; }
    static TextResult Failure(QString error) { return {false, QString(), std::move(error)}; }
    explicit operator bool() const { return ok; }
};
