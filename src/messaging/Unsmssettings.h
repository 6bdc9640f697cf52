#pragma once
// The messaging settings: ".\system\smsclient.ini" (message server, sender numbers, terms,
// sample-tab titles, automatic messages, the account) and ".\system\smspay.ini" (the result
// of the last automatic message), and the storing of a multi-line text under one key.
#include "core/services/Messaging.h"

#include <QString>

class TIniFile;

QString SmsClientIniPath();
QString SmsPayIniPath();

// The service's own server host name: the default of the server host and so of the
// picture upload.
QString DefaultSmsServerHost();

void LoadSmsSettings(SmsSettings &settings);
// Writes the keys the user can change; the connection keys and smspay.ini keep what they
// hold. The file holds passwords, so it is kept readable by its owner only.
bool SaveSmsSettings(const SmsSettings &settings);
void LoadSmsAutoSendResult(SmsSettings &settings);
bool SaveSmsAutoSendResult(const SmsSettings &settings);

// Section MessagingAccount of smsclient.ini; read only.
void LoadMessagingAccount(MessagingAccount &account);

// A text of lines joined by "\r\n" as the numbered keys "<key>_0", "<key>_1", ... closed by
// the value "END_OF_ITEM"; each line holds at most 2001 bytes.
bool WriteIniLines(TIniFile &ini, const QString &section, const QString &key, const QString &text);
// The text back; an "END_OF_ITEM" line or a missing key ends it, and an empty line is not
// joined while nothing precedes it.
int ReadIniLines(const TIniFile &ini, const QString &section, const QString &key, QString &text);
