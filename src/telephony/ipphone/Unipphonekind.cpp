// The IP phone as one device kind of the telephony subsystem: its link, the panel in the
// main window and the extension states window.
#include "core/data/Undm.h"
#include "core/shell/Unaddrmain.h"
#include "telephony/calllog/Unctilink.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/ipphone/Unipphonepanel.h"
#include "telephony/ipphone/Unphonestates.h"

#include <QCoreApplication>
#include <QLayout>
#include <QTimer>

// Builds the IP phone objects on demand and keeps them for later calls. The first call of Phone()
// makes the link, hangs the extension states on it and publishes it through SetPhoneLink; the
// states window and the panel are then made from that link. The recording queue and the panel are
// used only while device_offset is 13, so with another device neither of these two paths creates
// the link.
TPhoneLink *TTelephonySubsystem::Phone()
{
    if (!phone_) {
        auto clock = SystemPhoneClock();
        phone_ = new TPhoneLink(clock, QCoreApplication::instance());
        phone_->States = new TPhoneStates(clock, phone_);
        // The timer is looked up when the link asks for a restart, not here, so it may appear
        // later or be absent.
        phone_->restartConnect = [this] {
            if (timeCtiConnecting)
                timeCtiConnecting->start();
        };
        SetPhoneLink(phone_);
    }
    return phone_;
}

void TTelephonySubsystem::OpenPhonesWindow()
{
    if (!phones_)
        phones_ = new TfrmPhones(Phone()->States);
}

void TTelephonySubsystem::FreePhonesWindow()
{
    delete phones_.data();
}

void TTelephonySubsystem::ShowPhonesWindow()
{
    OpenPhonesWindow();
    phones_->show();
    phones_->raise();
}

TfrmPhones *TTelephonySubsystem::PhonesWindow() const
{
    return phones_;
}

void TTelephonySubsystem::QueuePendingRecordings()
{
    if (Dm && Dm->CtiSettings.device_offset == 13)
        Phone()->QueuePendingRecordings();
}

void TTelephonySubsystem::ArrangePhonePanel()
{
    const bool show = Dm && Dm->CtiSettings.autorun == 1 && Dm->CtiSettings.device_offset == 13
                      && Dm->CtiSettings.cti_phone_view > 0;
    // A panel that does not exist yet is not built just to be hidden.
    if (!show) {
        if (phonePanel_)
            phonePanel_->hide();
        return;
    }
    if (!phonePanel_) {
        QWidget *host = frmAddrmain ? frmAddrmain->pnPhone : nullptr;
        phonePanel_ = new TPhonePanel(Phone(), host);
        if (host && host->layout())
            host->layout()->addWidget(phonePanel_);
    }
    phonePanel_->show();
    if (frmAddrmain && frmAddrmain->pnPhone)
        frmAddrmain->pnPhone->show();
}
