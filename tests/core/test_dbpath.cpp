// Where the database is: the path settings and the connection name built from them.
#include "TestSupport.h"

#include "core/settings/Undbpath.h"
#include "core/data/Unfirebird.h"

namespace {

// Checks how the database path settings are loaded, saved and joined into the name that a
// connection opens. Loading and saving take no path: they work on system/Tarnwick.ini in the
// current temporary program folder, so each test that uses them creates its folder first. The
// expected values pin the defaults, the fallbacks between keys and the exact bytes of a saved
// file. Building the connection name is checked on settings filled by hand, without an ini file.
TEST(DatabasePath, DefaultsWithoutAFile)
{
    TempProgramFolder folder;
    DatabasePathSettings s;
    LoadDatabasePath(s);
    EXPECT_EQ(s.clientserver_mode, 0);
    EXPECT_EQ(s.database_name, "tarnwickdb.fdb");
    EXPECT_EQ(s.database_address_path, folder.Path() + "Database");
    // With no server path stored, the server path takes the local one.
    EXPECT_EQ(s.databasecs_address_path, s.database_address_path);
    EXPECT_EQ(s.database_zip_path, folder.Path() + "Database");
    EXPECT_EQ(s.doc_path, folder.Path() + "Doc");
    EXPECT_EQ(s.photo_path, folder.Path() + "Photo");
    EXPECT_EQ(s.voice_path, folder.Path() + "Data_Voice");
    EXPECT_EQ(s.database_server_ip, "");
    EXPECT_EQ(s.database_server_domain, "");
    EXPECT_FALSE(QFile::exists(folder.File("system/Tarnwick.ini"))); // loading writes nothing
}

TEST(DatabasePath, DomainFallbacks)
{
    struct Case
    {
        const char *ip, *domain, *want;
    } cases[] = {
        {"192.168.0.10", "", "192.168.0.10"}, // empty domain takes the address
        {"", "db1", ""},                      // under four characters: replaced, even by nothing
        {"10.0.0.5", "nas", "10.0.0.5"},
        {"10.0.0.5", "srv1", "srv1"},         // four characters stay
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // A new folder for each case keeps the ini of the case before out of the result.
        TempProgramFolder folder;
        const QByteArray ini = QByteArray("[DATABASE_PATH]\r\ndatabase_server_ip=") + c.ip +
                               "\r\ndatabase_server_domain=" + c.domain + "\r\n";
        folder.WriteFile("system/Tarnwick.ini", ini);
        DatabasePathSettings s;
        LoadDatabasePath(s);
        EXPECT_EQ(s.database_server_domain, QString(c.want)) << c.ip << "/" << c.domain;
        EXPECT_EQ(folder.ReadFile("system/Tarnwick.ini"), ini); // the file keeps what it had
    }
}

TEST(DatabasePath, StoredServerPathWinsAndSaveWritesInOrder)
{
    TempProgramFolder folder;
    // The two paths differ on purpose, so a fallback that overwrote a stored server path would
    // show. The file holds a single backslash in D:\DB, which must be read literally and not as an
    // escape.
    folder.WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path=/a\r\ndatabasecs_address_path=D:\\DB\r\n");
    DatabasePathSettings s;
    LoadDatabasePath(s);
    EXPECT_EQ(s.database_address_path, "/a");
    EXPECT_EQ(s.databasecs_address_path, "D:\\DB");

    // Created while the first folder still exists; the save below must land in this newer one.
    TempProgramFolder empty;
    DatabasePathSettings t;
    t.clientserver_mode = 1;
    t.database_name = "tarnwickdb.fdb";
    t.database_server_ip = "10.0.0.5";
    t.database_server_domain = "10.0.0.5";
    t.database_address_path = "/p/Database";
    t.databasecs_address_path = "D:\\DB";
    t.databasecs_subid = "office2";
    t.database_zip_path = "/p/Database";
    t.doc_path = "/p/Doc";
    t.photo_path = "/p/Photo";
    t.voice_path = "/p/Data_Voice";
    SaveDatabasePath(t);
    // Compared as bytes, so key order, CRLF line ends and the unescaped backslash all count.
    EXPECT_EQ(empty.ReadFile("system/Tarnwick.ini"),
              QByteArray("[DATABASE_PATH]\r\n"
                         "clientserver_mode=1\r\n"
                         "database_name=tarnwickdb.fdb\r\n"
                         "database_server_ip=10.0.0.5\r\n"
                         "database_server_domain=10.0.0.5\r\n"
                         "database_address_path=/p/Database\r\n"
                         "databasecs_address_path=D:\\DB\r\n"
                         "databasecs_subid=office2\r\n"
                         "database_zip_path=/p/Database\r\n"
                         "doc_path=/p/Doc\r\n"
                         "photo_path=/p/Photo\r\n"
                         "voice_path=/p/Data_Voice\r\n"));
    DatabasePathSettings back;
    LoadDatabasePath(back);
    EXPECT_EQ(back.databasecs_subid, "office2");
    EXPECT_EQ(back.clientserver_mode, 1);
}

TEST(DatabasePath, ConnectionNames)
{
    TempProgramFolder folder;
    struct Case
    {
        // Modes 1 and 2 both give host:path. The sub id becomes a folder between path and file
        // name, as in D:\DB\office2\tarnwickdb.fdb, and an empty one adds no separator. A path
        // already ending in a backslash gets no second one. A sub id starting with a colon
        // replaces path and file name together. A path with forward slashes is joined with one,
        // and localhost turns into 127.0.0.1.
        int mode;
        const char *domain, *csPath, *subid, *want;
    } cases[] = {
        {1, "10.0.0.5", "D:\\DB", "office2", "10.0.0.5:D:\\DB\\office2\\tarnwickdb.fdb"},
        {1, "10.0.0.5", "D:\\DB", "", "10.0.0.5:D:\\DB\\tarnwickdb.fdb"},
        {2, "10.0.0.5", "D:\\DB\\", "", "10.0.0.5:D:\\DB\\tarnwickdb.fdb"},
        {1, "10.0.0.5", "D:\\DB", ":D:\\data\\x.fdb", "10.0.0.5:D:\\data\\x.fdb"},
        {1, "localhost", "/var/lib/firebird/data", "", "127.0.0.1:/var/lib/firebird/data/tarnwickdb.fdb"},
    };
    for (const Case &c : cases) {
        DatabasePathSettings s;
        s.clientserver_mode = c.mode;
        s.database_server_domain = c.domain;
        s.databasecs_address_path = c.csPath;
        s.databasecs_subid = c.subid;
        EXPECT_EQ(BuildDatabaseName(s), QString(c.want)) << c.want;
    }
    // The mode keeps its default here, and the expected name is a plain file path without a host
    // part.
    DatabasePathSettings local;
    local.database_address_path = folder.Path() + "Database";
    local.database_name = "ignored.fdb"; // the file name is always the same
    EXPECT_EQ(BuildDatabaseName(local), folder.Path() + "Database/tarnwickdb.fdb");
}

} // namespace
