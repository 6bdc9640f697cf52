#pragma once
// ".\system\cti.ini" (every telephony setting of this PC) and "System\cti_defaultinfo.ini"
// (the installation's defaults of the IP-PBX logins), their loaders and savers. The saver
// writes the keys in one fixed order, so a freshly written file always reads the same; the
// file holds the manager secret and is kept private to the user (0600).
#include "core/services/Telephony.h"

#include <QString>

struct CtiDefaultInfo
{
    QString vedora_port, vedora_id, vedora_password, vedora_ftp_port, vedora_ftp_id, vedora_ftp_password;
    QString mypbx_port, mypbx_id, mypbx_password, mypbx_ftp_port, mypbx_ftp_id, mypbx_ftp_password;
    int voip_ftp_upload_mode = 0;
    QString voip_ftp_upload_domain, voip_ftp_upload_port, voip_ftp_upload_id, voip_ftp_upload_password,
        voip_ftp_upload_url;
};

QString CtiIniPath();
QString CtiDefaultInfoPath();

void LoadCtiDefaultInfo(CtiDefaultInfo &info);
bool SaveCtiDefaultInfo(const CtiDefaultInfo &info);
// Fills every field that has a key; the run-time fields is_open, is_open_out and mm_volum
// keep their values.
void LoadCtiSettings(CtiSettings &settings);
bool SaveCtiSettings(const CtiSettings &settings);
