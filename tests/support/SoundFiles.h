#pragma once
// Small sound files of known length for the sound tests: a wav of a 440 Hz tone (8 kHz,
// 16-bit, mono) and an mp3 of silent MPEG-1 layer III frames (44.1 kHz, 128 kbit/s, mono).
#include <QString>

// Both return false when the file could not be written.
bool WriteToneWav(const QString &path, int milliseconds);
bool WriteSilentMp3(const QString &path, int milliseconds);
