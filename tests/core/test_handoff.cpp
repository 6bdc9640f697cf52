// The checks that every web and e-mail address of a contact passes before the desktop's
// handler gets it: only http and https pages, only plausible mail addresses that cannot add
// recipients or headers, and nothing at all reaches the desktop when a text is refused.
#include "TestSupport.h"
#include "DesktopFixture.h"

#include "core/shell/Unhandoff.h"
#include "core/ui/Unmessage.h"

#include <QStringList>

#include <functional>

namespace {

struct AddressCase
{
    const char *what;
    const char *text;
    const char *opened; // "" when refused
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.what;
}

// Runs `open` with the desktop replaced; returns what reached it and whether `open` said so.
template <class Open>
std::pair<bool, QStringList> Opened(Open open, const QString &text)
{
    QStringList opened;
    SetWebPageOpener([&](const QString &a) {
        opened << a;
        return true;
    });
    const bool ok = open(text);
    SetWebPageOpener({});
    return {ok, opened};
}

void ExpectOpened(const AddressCase &c, const std::pair<bool, QStringList> &result)
{
    if (QByteArray(c.opened).isEmpty()) {
        EXPECT_FALSE(result.first);
        EXPECT_TRUE(result.second.isEmpty()) << result.second.join('|').toStdString();
    } else {
        EXPECT_TRUE(result.first);
        EXPECT_EQ(result.second, QStringList{QString::fromUtf8(c.opened)});
    }
}

class WebAddresses : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(WebAddresses, OnlyHttpAndHttpsOpen)
{
    const AddressCase &c = GetParam();
    ExpectOpened(c, Opened(OpenWebAddress, QString::fromUtf8(c.text)));
    EXPECT_EQ(CheckedWebAddress(QString::fromUtf8(c.text)).value_or(QString()), QString::fromUtf8(c.opened));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddresses,
    ::testing::Values(AddressCase{"bare host gets http", "www.example.co.kr", "http://www.example.co.kr"},
                      AddressCase{"host with port", "example.com:8080/a", "http://example.com:8080/a"},
                      AddressCase{"https path keeps its case", " https://Example.com/A?b=1 ", "https://example.com/A?b=1"},
                      AddressCase{"upper case scheme", "HTTP://example.com", "http://example.com"},
                      AddressCase{"query is kept encoded", "http://x.kr/a?q=%ED%99%8D&b=1", "http://x.kr/a?q=%ED%99%8D&b=1"},
                      AddressCase{"no host", "http://", ""},
                      AddressCase{"file scheme", "file:///etc/passwd", ""},
                      AddressCase{"script scheme", "javascript:alert(1)", ""},
                      AddressCase{"mail address", "mailto:a@b.c", ""},
                      AddressCase{"shell text", "x; rm -rf /", ""},
                      AddressCase{"host then shell text", "example.com; rm -rf /", ""},
                      AddressCase{"blank inside", "http://example.com/a b", ""},
                      AddressCase{"control character inside", "http://example.com/\x01" "a", ""},
                      AddressCase{"empty", "   ", ""}),
    NameFromWhat());

class MailAddresses : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(MailAddresses, OnlyAPlausibleAddressOpensAsMailto)
{
    const AddressCase &c = GetParam();
    ExpectOpened(c, Opened(OpenMailClient, QString::fromUtf8(c.text)));

    // From an e-mail button, a refused address is told and a plausible one is not.
    QStringList told;
    SetMessageSink([&told](const QString &text) { told << text; });
    const auto fromButton = Opened(
        [](const QString &text) {
            OpenMailClientOrTell(text, nullptr);
            return true;
        },
        QString::fromUtf8(c.text));
    SetMessageSink({});
    const bool refused = QByteArray(c.opened).isEmpty();
    EXPECT_EQ(fromButton.second.isEmpty(), refused);
    EXPECT_EQ(told, refused ? QStringList{QString::fromUtf8("E-Mail 주소가 올바르지 않습니다. 주소를 확인해 주세요.")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, MailAddresses,
    ::testing::Values(AddressCase{"plain address", "kim@example.com", "mailto:kim@example.com"},
                      AddressCase{"outer blanks trimmed, quote and plus kept", " o'b+tag@ex.kr ", "mailto:o'b+tag@ex.kr"},
                      AddressCase{"Korean name percent-encoded", "홍길동@ex.kr", "mailto:%ED%99%8D%EA%B8%B8%EB%8F%99@ex.kr"},
                      AddressCase{"six characters", "a@b.kr", "mailto:a@b.kr"},
                      AddressCase{"five characters", "a@b.c", ""},
                      AddressCase{"subject header", "kim@ex.kr?subject=x", ""},
                      AddressCase{"body header", "kim@ex.kr&body=x", ""},
                      AddressCase{"encoded line break", "kim@ex.kr%0ABcc:x@y.kr", ""},
                      AddressCase{"real line break", "kim@ex.kr\r\nBcc: x@y.kr", ""},
                      AddressCase{"second recipient", "kim@ex.kr,lee@ex.kr", ""},
                      AddressCase{"second recipient by semicolon", "kim@ex.kr;lee@ex.kr", ""},
                      AddressCase{"fragment", "kim@ex.kr#top", ""},
                      AddressCase{"blank inside", "kim lee@ex.kr", ""},
                      AddressCase{"no at sign", "kim.ex.kr", ""},
                      AddressCase{"two at signs", "kim@lee@ex.kr", ""},
                      AddressCase{"nothing before the at sign", "@example.kr", ""},
                      AddressCase{"domain without a dot", "kim@localhost", ""},
                      AddressCase{"domain ending in a dot", "kim@example.", ""}),
    NameFromWhat());

} // namespace

// The buttons' hand-offs with the real opener on a desktop that has no browser and no mail
// program: xdg-open runs, finds nothing and fails; the user is told what could not be opened.
TEST(HandOffWithoutPrograms, EveryFailedOpenIsToldWithWhatItWas)
{
    TempProgramFolder folder;
    DesktopWithoutPrograms desktop(folder.File("home"));
    folder.WriteFile("Doc/offer.xyz", "offer");
    QStringList told;
    SetMessageSink([&told](const QString &text) { told << text; });
    const struct
    {
        const char *what;
        std::function<void()> click;
        QString named;
    } cases[] = {
        {"home page", [] { OpenWebAddressOrTell("www.example.com", "refused", nullptr); }, "http://www.example.com"},
        {"mail", [] { OpenMailClientOrTell("kim@example.com", nullptr); }, "mailto:kim@example.com"},
        {"file", [&] { OpenWithDesktopOrTell(folder.File("Doc/offer.xyz"), nullptr); }, folder.File("Doc/offer.xyz")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        c.click();
        // The opener's verdict comes when it ends; the click does not wait for it.
        RunEventsUntil([&told] { return !told.isEmpty(); });
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.named)) << told[0].toStdString();
    }
    SetMessageSink({});
}
