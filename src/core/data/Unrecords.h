#pragma once
// Records that several subsystems hand each other: the current call, a contact's summary,
// the contact being registered from a call, and the values a copy action carries over.
// Text fields keep the byte widths of the stored rows (a text holds at most width - 1 bytes
// of CP949); copies into them are cut with CutToBytes.
#include <QString>

#include <array>

// The image of one CTI row.
struct CurrentCallRecord
{
    QString OID;      // 22
    QString USERID;   // 22
    QString OFFICEID; // 22
    QString SUBAL;    // 17: direction or kind ("수신", "걸기", ...)
    QString NAME;     // 42
    QString GUBUN;    // 81: result
    QString OFFICE;   // 55
    QString BRANCH;   // 22
    QString CONCERN1; // 22
    QString CONCERN2; // 42
    QString DOC;      // 241
    QString TELNO;    // 20
    QString JUMINNO;  // 16
    QString ADDROID;  // 22
    QString CIDOID;   // 22
    QString CSTIME;   // 20
    QString CETIME;   // 20
    QString RSTIME;   // 20
    QString RETIME;   // 20
    int CTIMES = 0;
    int RTIMES = 0;
    int RFSIZE = 0;
    QString CHANNEL;
    QString DDNAME;   // 43
    QString DDID;
    QString CALLER;        // 22
    QString CALLEE;        // 22
    QString CALLERSID;     // 71: the link's call id of the calling side
    QString CALLEESID;     // 71
    QString CALLERCHANNEL; // 41: the IP-PBX channel of the calling side
    QString CALLEECHANNEL; // 41
    QString RECFILE;  // 101
    QString TRUNKNUM;      // 140
    QString TRUNKTITLE;    // 82: shown, never stored
    QString LINE;          // 4: the device's line ("1")
    QString USERNAME;
    QString STATE;    // 21
};

// A summary of one contact row, as the caller look-up and the pop-ups pass it around.
struct CustomerSummary
{
    QString OID;      // 64
    QString DDNAME;   // 44: person in charge
    QString NAME;     // 42
    QString OFFICE;   // 55
    QString HPHONE;   // 22
    QString TEL1;     // 22
    QString TEL2;     // 22
    QString TEL3;     // 22
    QString EMAIL;    // 42
    QString CONCERN1; // 22
    QString CONCERN2; // 42
    QString PICTURE;  // 82
};

// The contact being created from a call: while set, the record editor skips its duplicate
// checks; saving clears it.
struct PendingCallerLink
{
    QString OID;   // 22
    QString TELNO; // 20
};

// The 17 column values that the copy actions carry into a new contact.
struct ContactCopyArea
{
    std::array<QString, 17> values;
    bool filled = false;
};
