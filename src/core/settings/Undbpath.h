#pragma once
// Where the main database and the shared folders of an installation are: section
// DATABASE_PATH of ".\system\Tarnwick.ini".
#include <QString>

struct DatabasePathSettings
{
    int clientserver_mode = 0; // 0 local file, 1 database server, 2 server and this PC a client
    QString database_server_ip;      // char[52]
    QString database_server_domain;  // char[42]
    QString database_name;           // char[32]
    QString database_address_path;   // char[255]
    QString databasecs_address_path; // char[255]
    QString database_zip_path;       // char[255]
    QString databasecs_subid;        // char[30]
    QString doc_path;                // char[255]
    QString photo_path;              // char[255]
    QString voice_path;              // char[255]
};

// The settings file every record of the core lives in.
QString TarnwickIniPath();

void LoadDatabasePath(DatabasePathSettings &settings);

// The database login of both programs: a setting (section DATABASE_PATH of "Tarnwick.ini", keys
// database_user and database_password, read only) so that a server installation can use
// its own; the defaults are those of the delivered database.
struct DatabaseLogin
{
    QString user;
    QString password;
};
DatabaseLogin LoadDatabaseLogin();

void SaveDatabasePath(DatabasePathSettings settings);
