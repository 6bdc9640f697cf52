#pragma once
// CP949 work for many texts in a row (the names of a long list), where setting up the
// converter for each text costs more than the text itself.
#include <QByteArray>
#include <QString>

#include <memory>

class QTextEncoder;

// The CP949 length of a text made only of ASCII (other than '\' and '~', which Korean code
// pages may map elsewhere) and Hangul syllables, which encode one and two bytes each and
// decode to themselves; -1 for a text with any other character. Nothing is encoded.
int PlainCp949Length(const QString &text);

// ToCp949 with one converter set up for all the texts it encodes (the sort keys of a list).
class Cp949Encoder
{
public:
    Cp949Encoder();
    ~Cp949Encoder();
    QByteArray operator()(const QString &text);

private:
    std::unique_ptr<QTextEncoder> encoder_;
};
