#pragma once
// ToCp949 for many texts in a row (the sort keys of a long list): the converter is set up
// once instead of once per text, which costs more than encoding a short name.
#include <QByteArray>
#include <QString>

#include <memory>

class QTextEncoder;

class Cp949Encoder
{
public:
    Cp949Encoder();
    ~Cp949Encoder();
    QByteArray operator()(const QString &text);

private:
    std::unique_ptr<QTextEncoder> encoder_;
};
