/*
 * Builds a wav or an mp3 wholly in memory, header fields first and sound data after, and writes it
 * to disk in one go.
 */
#include "SoundFiles.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cmath>

namespace {

// Little-endian on every host, as RIFF fields and PCM samples must be.
void Put32(QByteArray &b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

void Put16(QByteArray &b, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

// A short write counts as a failure too.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool WriteToneWav(const QString &path, int milliseconds)
{
    constexpr int rate = 8000;
    // 1000 ms gives 8000 samples, which are 16000 bytes of data.
    const int samples = rate * milliseconds / 1000;
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        Put16(data, quint16(qint16(6000 * std::sin(2 * M_PI * 440 * i / rate))));
    QByteArray wav("RIFF");
    // The 36 bytes are those between this field and the samples: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header.
    Put32(wav, 36 + data.size());
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, rate);
    Put32(wav, rate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, data.size());
    return WriteAll(path, wav + data);
}

bool WriteSilentMp3(const QString &path, int milliseconds)
{
    // A frame holds 1152 samples; with all side information zero its granules are silence.
    constexpr int frameBytes = 144 * 128000 / 44100; // 417, no padding
    // Rounded up: 1000 ms needs 38.3 frames and gets 39. The minimum of 8 makes the shortest file
    // about 209 ms.
    const int frames = std::max(8, int(std::ceil(milliseconds * 44.1 / 1152)));
    QByteArray frame(frameBytes, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB); // MPEG-1, layer III, no CRC
    frame[2] = char(0x90); // 128 kbit/s, 44.1 kHz
    frame[3] = char(0xC0); // mono
    return WriteAll(path, frame.repeated(frames));
}
