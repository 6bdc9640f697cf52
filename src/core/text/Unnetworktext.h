#pragma once
// Texts of the network side: a host name turned into an address, the messaging server's
// result codes turned into words.
#include <QString>

// A name starting with an ASCII letter becomes the dotted IPv4 address of its first
// address; anything else, or a failed lookup, comes back unchanged. Names of 40 bytes or
// more are not looked up.
QString ResolveHostAddress(const QString &name);

// Messaging result codes.
QString GetMessageResultText(const QString &code);
