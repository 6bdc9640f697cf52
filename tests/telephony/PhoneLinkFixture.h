#pragma once
// The IP-phone tests' link: a link on 127.0.0.1 with a fake clock, talking to the scripted
// phone on 127.0.0.10, with the settings the link reads pointed at that phone.
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/ipphone/Unphonestates.h"

#include "LookupSettle.h"
#include "PhonePeer.h"
#include "TestSupport.h"
#include "core/text/Unsubfunction.h"

#include <gtest/gtest.h>

#include <memory>

class PhoneLinkFixture
{
public:
    void StartPhoneLink()
    {
        clock = std::make_shared<FakePhoneClock>();
        peer = std::make_unique<PhonePeer>();
        peer->clock = clock;
        CtiSettings &cti = CurrentCtiSettings();
        cti.device_offset = 13;
        cti.voip_moimstone_ip = peer->Address();
        cti.voip_moimstone_port = peer->PortText();
        cti.voip_moimstone_password = QString::fromLatin1(peer->password);
        cti.cti_keyphoneno = QStringLiteral("201");
        cti.voip_moimstone_model = 1;
        link = std::make_unique<TPhoneLink>(clock);
        link->Events = &CtiEngine();
        link->ListenAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        states = std::make_unique<TPhoneStates>(clock);
        link->States = states.get();
        link->wakeMerger = [this] { ++wakes; };
        SetPhoneLink(link.get());
    }
    void StopPhoneLink()
    {
        SetPhoneLink(nullptr);
        link.reset();
        states.reset();
        peer.reset();
    }
    // Up and registered, the volume reads answered and their timer run out.
    bool Registered()
    {
        if (!link->PhoneLinkUp())
            return false;
        const bool ok = PhonePeer::WaitFor([this] { return link->State.registered == 1 && peer->Requests("GET_CFG").size() == 7; });
        RunClock(1000);
        return ok;
    }
    // The registration wrote the seven volumes (the first and the last with these values)
    // and read none.
    void ExpectVolumesWritten(const char *first, const char *last)
    {
        ASSERT_TRUE(PhonePeer::WaitFor([this] { return peer->Requests("SET_CFG").size() == 7; }));
        const QList<PeerPacket> set = peer->Requests("SET_CFG");
        EXPECT_EQ(set.first().packet.SubCommand(), "RINGTONE_VOL");
        EXPECT_EQ(set.first().packet.Text(PhoneField::DIAL), first);
        EXPECT_EQ(set.last().packet.SubCommand(), "SPEAKER_MIC_GAIN");
        EXPECT_EQ(set.last().packet.Text(PhoneField::DIAL), last);
        EXPECT_TRUE(peer->Requests("GET_CFG").isEmpty());
    }
    // Fake time in steps, with late answers of the phone going out when due.
    void RunClock(int ms, int step = 100)
    {
        for (int t = 0; t < ms; t += step) {
            clock->Advance(step);
            peer->SendDueAnswers();
            PhonePeer::Settle(5);
        }
    }

    // The phone's notice or ring, waited for until the link acknowledged it (handled).
    void Say(const QString &word, const QString &dial = QString(), const QString &callId = QString())
    {
        const qsizetype acks = peer->acks.size();
        peer->Notify(word, dial, callId);
        ASSERT_TRUE(PhonePeer::WaitFor([&] { return peer->acks.size() > acks; })) << word.toStdString();
    }
    void PhoneRings(const QString &dial, const QString &callId)
    {
        const qsizetype acks = peer->acks.size();
        peer->Ring(dial, callId);
        ASSERT_TRUE(PhonePeer::WaitFor([&] { return peer->acks.size() > acks; }));
        ASSERT_TRUE(SettleCallerLookups()) << "the look-up never answered";
    }

    std::shared_ptr<FakePhoneClock> clock;
    std::unique_ptr<PhonePeer> peer;
    std::unique_ptr<TPhoneLink> link;
    std::unique_ptr<TPhoneStates> states;
    int wakes = 0;
};
