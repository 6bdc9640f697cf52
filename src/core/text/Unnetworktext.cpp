/*
 * Turns a host name into an IPv4 address and a messaging result code into Korean words. Neither
 * function reports an error: a name that gives no address comes back as it was, and an unknown
 * code gives an empty text.
 */
#include "core/text/Unnetworktext.h"

#include "core/text/Uncodec.h"

#include <QHostAddress>
#include <QHostInfo>

QString ResolveHostAddress(const QString &name)
{
    if (name.isEmpty() || Cp949Length(name) >= 40)
        return name;
    const QChar first = name.front();
    const bool asciiLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!asciiLetter)
        return name;
    // Blocks the calling thread until the look-up ends. The result may list IPv6 addresses first,
    // so the loop takes the first IPv4 one.
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return name;
}

QString GetMessageResultText(const QString &code)
{
    struct Entry { int code; const char *text; };
    static const Entry kTexts[] = {
        {100, "MMSC 전달 성공"},
        {200, "메시지 형식 오류"},
        {201, "착신가입자 없슴(미등록)"},
        {202, "Content-length 오류"},
        {203, "MIME 형식 오류 ( 컨텐츠 개체,사이즈, 타입 등의 오류)"},
        {206, "멀티미디어 BODY에러"},
        {207, "지원하지 않는 미디어"},
        {300, "MMS를 미 지원 단말"},
        {301, "메시지 FULL"},
        {302, "단말기 전원 꺼짐, 음영지역, 이통사 TIME OUT"},
        {304, "핸드폰 꺼짐"},
        {305, "음영지역"},
        {306, "기타 에러"},
        {400, "시스템 장애"},
        {501, "잔액부족(선불제일 경우)"},
        {502, "10초당 메시지 전송량 초과(재전송필요)"},
        {503, "스펨처리"},
        {504, "일일 최대 전송량 초과"},
        {505, "월별 최대 전송량 초과"},
        {506, "발송유효시간 에러"},
        {507, "중복전송에러"},
        {800, "파일 확장자 오류(MMS)"},
        {801, "파일 사이즈 오류"},
        {802, "동보개수 오류"},
        {803, "Block 테이블에 등록된 전화번호"},
        {804, "캐릭터셋 오류"},
        {900, "Request_time 오류"},
        {901, "결과대기 시간초과"},
    };
    // Leading digits only, as the C library's atoi reads them; no digits read as 0.
    int value = 0;
    // Blanks around the code are dropped first, so " 201x" reads as 201.
    for (QChar c : code.trimmed()) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c.unicode() - '0');
        // Stops a long row of digits before it can overflow: the largest value reached is 100000 *
        // 10 + 9, which matches no entry.
        if (value > 100000)
            break;
    }
    for (const Entry &e : kTexts) {
        if (e.code == value)
            return QString::fromUtf8(e.text);
    }
    return {};
}
