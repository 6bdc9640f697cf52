// The media player behind the main window's sound, built as a module of its own.
#include "telephony/ui/Unsoundbackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

namespace {

class MediaSound final : public TSoundBackend
{
public:
    explicit MediaSound(std::function<void(const QString &)> trace) : trace_(std::move(trace))
    {
        output_ = new QAudioOutput(&holder_);
        player_ = new QMediaPlayer(&holder_);
        player_->setAudioOutput(output_);
        if (QMediaDevices::defaultAudioOutput().isNull())
            trace_(QStringLiteral("no audio output device: sounds play to no speaker"));
        QObject::connect(player_, &QMediaPlayer::errorOccurred, &holder_,
                         [this](QMediaPlayer::Error error, const QString &text) {
                             // The backend reports one failure in several words; the first tells it.
                             if (error == QMediaPlayer::NoError || errorTraced_)
                                 return;
                             errorTraced_ = true;
                             trace_(QStringLiteral("%1 : %2").arg(player_->source().toLocalFile(), text));
                             // The backend still says it plays a file it gave up.
                             player_->stop();
                         });
    }

    void Play(const QUrl &file) override
    {
        player_->stop();
        errorTraced_ = false;
        // The same source again would not be loaded anew: its previous error or end stays.
        if (player_->source() == file)
            player_->setSource(QUrl());
        player_->setSource(file);
        player_->play();
    }

    void Stop() override { player_->stop(); }

    QObject *Holder() override { return &holder_; }

private:
    std::function<void(const QString &)> trace_;
    QObject holder_;
    QAudioOutput *output_ = nullptr;
    QMediaPlayer *player_ = nullptr;
    bool errorTraced_ = false;
};

} // namespace

extern "C" Q_DECL_EXPORT TSoundBackend *TarnwickCreateSoundBackend(const std::function<void(const QString &)> &trace)
{
    return new MediaSound(trace);
}
