// Pictures of the main program's own dialogs, each built as a user meets it: with a few
// contacts, users, groups and list items in the database.
#include "ScreenCheck.h"
#include "TestSupport.h"

#include "core/app/Unexit_program.h"
#include "core/app/Unlogo.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Ungetdate.h"
#include "core/picklists/Unconcern.h"
#include "core/picklists/Unconcerns.h"
#include "core/picklists/Ungetgubun.h"
#include "core/data/Unitemlist.h"
#include "core/shell/Unalarm.h"
#include "core/shell/Unalarm_notice.h"
#include "core/shell/Unerror_clear.h"
#include "core/shell/Unget_time_info.h"
#include "core/shell/Unupdatecheck.h"
#include "core/ui/Uncheck_delete.h"
#include "core/ui/Undatabase_connect_error.h"
#include "core/ui/Undatatoexcel.h"
#include "core/ui/Ungetdirectorypath.h"
#include "core/ui/Ungetdoc.h"
#include "core/ui/Ungetofficeinfo.h"
#include "core/ui/Unlistfixedcol.h"
#include "core/ui/Unmemoview.h"
#include "core/ui/Unopen_document.h"
#include "core/ui/Unphoto_config.h"
#include "core/ui/Unphotoview.h"
#include "core/users/Ungetkey.h"
#include "core/users/Unpassword.h"
#include "core/users/Unuseradmin.h"
#include "core/users/Unuseredit.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// Decodes a source literal as UTF-8. The Korean texts below go through it, so the rows stored in
// SetUp and the strings a screen is checked for are made in the same way.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

// Fixture with one small office in the database. The texts the cases expect come largely from
// these rows, so changing a name or a title here means changing the matching case too. It also
// owns the two objects that some dialogs point into.
class CoreScreenTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, because everything after it works through dm and the
        // database.
        DataModuleTest::SetUp();
        // The signed-in user is hong, the same USERID as row u1 inserted at the end of this
        // method.
        dm->UserSettings.DUTY = 1;
        dm->UserSettings.user_id = QStringLiteral("hong");
        dm->UserSettings.officeid = QStringLiteral("office-1");
        // Values stand in the column order of the INSERT below. Only a1 has a memo, which is why
        // the memo case opens that row, and only a1 has 상사 in its office name, which is what the
        // customer lookup searches for.
        const QVariantList contacts[] = {
            {"a1", U("홍길동"), U("하늘상사"), "02-555-1234", "010-1234-5678", U("3월 납품 건 상담.\r\n견적서 재발송 요청.")},
            {"a2", U("김영희"), U("바다무역"), "031-777-9000", "010-9876-5432", QString()},
            {"a3", U("이순신"), U("거북선해운"), "051-333-2020", "010-2222-3333", QString()},
        };
        for (const QVariantList &c : contacts)
            Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, OFFICE, TEL2, HPHONE, MEMO) VALUES (?, ?, ?, ?, ?, ?)"), c);
        // Headings the office gave its relation columns (the editor shows them over its lists).
        Exec(QStringLiteral("UPDATE ADDRINFO SET FTITLE = ? WHERE FNAME = 'CONCERN1' AND ISTITLE = 'T'"), {U("관계")});
        Exec(QStringLiteral("UPDATE ADDRINFO SET FTITLE = ? WHERE FNAME = 'CONCERN2' AND ISTITLE = 'T'"), {U("세부 관계")});
        // Runs after both updates, so that the titles it loads include the new headings; the
        // relations case expects 관계 and 세부 관계.
        LoadFieldTitles();
        const QVariantList level1[] = {{"c1", U("거래처")}, {"c2", U("동창회")}, {"c3", U("가족")}};
        for (const QVariantList &c : level1)
            Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES (?, ?)"), c);
        // A second-level row names its parent by the CONCERN1 text, not by its OID. Both rows hang
        // under 거래처, so 동창회 and 가족 have no second level.
        const QVariantList level2[] = {{"d1", U("거래처"), U("납품업체")}, {"d2", U("거래처"), U("협력업체")}};
        for (const QVariantList &c : level2)
            Exec(QStringLiteral("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES (?, ?, ?)"), c);
        const char *titles[] = {"대표이사", "부장", "과장", "대리"};
        // One counter gives both the key and the sort position: 대표이사 becomes i1 with SORTNO 1, and
        // 대리 becomes i4 with SORTNO 4.
        int order = 1;
        for (const char *t : titles) {
            // ITEMOID takes the same constant that the item list case puts in its request, and
            // that ties these four titles to that dialog.
            Exec(QStringLiteral("INSERT INTO ITEMS (OID, OFFICEID, USERID, ITEMOID, DOC, SORTNO) VALUES (?, 'o', 'u', ?, ?, ?)"),
                 {QStringLiteral("i%1").arg(order), kItemListJobTitles, U(t), order});
            ++order;
        }
        // Order of the values: OID, USERID, NAME, DUTY, HPHONE, BRANCH. One user has DUTY T and
        // the other F.
        const QVariantList users[] = {{"u1", "hong", U("홍길동"), "T", "010-1234-5678", "201"},
                                      {"u2", "kim", U("김영희"), "F", "010-9876-5432", "202"}};
        // Three columns are the literal 'T', so eight placeholders remain. The password hash and
        // the share value are computed here and slipped in between the row's own values, so the
        // binding order differs from the order in the array.
        for (const QVariantList &u : users)
            Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, NAME, DUTY, READOK, WRITEOK, DELETEOK, SHARE, HPHONE, BRANCH)"
                                " VALUES (?, ?, ?, ?, ?, 'T', 'T', 'T', ?, ?, ?)"),
                 {u[0], u[1], HashPassword(QStringLiteral("secret-pw")), u[2], u[3], NewUserShare(), u[4], u[5]});
    }

    void TearDown() override
    {
        // Both objects are released before the base fixture closes down. As members they would
        // otherwise live until the fixture's destructor, which runs after TearDown, and memoData
        // was built on the db and updateDb connections.
        memoData.reset();
        userAdmin.reset();
        DataModuleTest::TearDown();
    }

    // Data set behind the memo dialog. The dialog is handed a plain pointer, so the fixture keeps
    // the set alive after the builder has returned.
    std::unique_ptr<SqlDataSet> memoData;
    // Window whose fqrUser the user editor works on; kept here for the same reason as memoData.
    std::unique_ptr<TfrmUserAdmin> userAdmin;
};

// A photo of a contact in its folder: a gradient with a caption, so the viewer has
// something to show.
QString WritePhoto(const QString &folder)
{
    QImage photo(480, 360, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, 480, 360);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(photo.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 28));
    p.drawText(photo.rect(), Qt::AlignCenter, U("홍길동"));
    // Painting has to be finished before the image is saved; without this call the painter would
    // stay active on the photo until the function returns.
    p.end();
    // Saving an image does not create folders, so the path is made first. mkpath also succeeds
    // when the folder already exists.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("hong.jpg"));
    // The format follows from the .jpg suffix.
    photo.save(path);
    return path;
}

TEST_F(CoreScreenTest, DialogsOfTheMainProgram)
{
    const QString photos = folder->File(QStringLiteral("Data_Photo"));
    // Creates Data_Photo on the way; the loop that follows names it again, which does no harm.
    const QString photo = WritePhoto(photos);
    for (const char *sub : {"Backup", "Data_Doc", "Data_Photo", "Data_Voice"})
        QDir().mkpath(folder->File(QString::fromUtf8(sub)));
    // The folder dialogs show a whole path: a program folder of a fixed name keeps their
    // pictures the same from run to run.
    const QString office = QDir::tempPath() + QStringLiteral("/Tarnwick/");
    // Clears what an interrupted run may have left, so the folder tree shows just the six folders
    // made next.
    QDir(office).removeRecursively();
    for (const char *sub : {"Backup", "Data_Doc", "Data_Photo", "Data_Voice", "Database", "system"})
        QDir().mkpath(office + QString::fromUtf8(sub));
    // Removes the fixed folder when the test body is left, by whatever path. It is declared before
    // the case table and so is destroyed after it.
    struct RemoveAfter
    {
        QString path;
        ~RemoveAfter() { QDir(path).removeRecursively(); }
    } removeOffice{office};

    // The builders are lambdas, so filling this table creates no dialog yet. Those that need
    // fixture members capture this, while paths are captured by copy. The logo, item list and
    // photo view rows leave the fourth entry empty.
    const std::vector<ScreenCase> cases = {
        {"login", "login.png", [] { return std::make_unique<TfrmGetKey>(); }, U("프로그램 비밀번호"),
         {QStringLiteral("ID"), QStringLiteral("PASSWORD"), U("ID 저장"), U("확인"), U("종료")}},
        {"logo", "logo.png", [] { return std::make_unique<TfrmLogo>(); }, QString(), {QStringLiteral("Tarnwick")}},
        {"exit", "exit_program.png", [] { return std::make_unique<TfrmExit_program>(); }, U("종료 확인"), {U("계속 사용"), U("종료")}},
        {"calendar", "date_picker.png",
         [] {
             auto d = std::make_unique<TfrmGetdate>();
             // The clock and the initial date are both pinned to 14 December 2026, so the calendar
             // picture does not depend on the day the test runs.
             d->Clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); };
             d->InitialDate = QStringLiteral("2026-12-14");
             return d;
         },
         QStringLiteral("달력"), {QStringLiteral("2026")}},
        {"relations", "relations.png",
         [] {
             auto d = std::make_unique<TfrmConcern>();
             d->show();
             // Moves to the one first-level row that has children; the expected 납품업체 and 협력업체
             // belong to 거래처.
             EXPECT_TRUE(d->fqrConcern1->Locate(QStringLiteral("CONCERN1"), U("거래처")));
             return d;
         },
         U("관계"), {U("세부 관계"), U("거래처"), U("동창회"), U("납품업체"), U("협력업체")}},
        {"group chooser", "group_chooser.png",
         [] {
             auto d = std::make_unique<TfrmConcerns>();
             d->show();
             // item(1) is the second entry and would be null in a shorter list, hence the count
             // check. Ticking it puts a checked and an unchecked box in one picture.
             if (d->clbConcerns->count() > 1)
                 d->clbConcerns->item(1)->setCheckState(Qt::Checked);
             return d;
         },
         U("소속 단체( 그룹 선택)"), {U("거래처"), U("동창회"), U("가족")}},
        {"item list", "item_list.png",
         [] {
             ItemListRequest r;
             InitItemListRequest(r, kItemListJobTitles);
             return std::make_unique<TfrmGetgubun>(r);
         },
         QString(), {U("대표이사"), U("부장"), U("과장"), U("대리")}},
        {"error records", "error_records.png", [] { return std::make_unique<TfrmError_clear>(); }, U("오류 레코드 삭제"),
         {U("삭제할 자료 : 날짜 선택"), U("등록일 ( OID )"), U("삭제"), U("닫기")}},
        {"alarm time", "alarm_time.png",
         [] {
             auto d = std::make_unique<TfrmGet_time_info>();
             AlarmInfo info;
             info.alram_doc = U("거래처 방문 (하늘상사)");
             // Hour and minute are separate numbers here, and the case looks for 14 and 30 as
             // separate texts. The notice below takes a QTime instead and is expected to show
             // 14:30:00.
             info.alram_sound_si = 14;
             info.alram_sound_bun = 30;
             d->ShowAlarm(info);
             return d;
         },
         U("예약 시간"), {U("알람내용"), U("거래처 방문 (하늘상사)"), QStringLiteral("14"), QStringLiteral("30")}},
        {"alarm notice", "alarm_notice.png",
         [] {
             auto d = std::make_unique<TfrmAlarm_notice>();
             d->ShowAlarm(QTime(14, 30, 0), U("거래처 방문 (하늘상사)"));
             return d;
         },
         U("알람 14:30:00"), {U("거래처 방문 (하늘상사)"), U("확인")}},
        {"backup reminder", "backup_reminder.png",
         [] {
             auto d = std::make_unique<TfrmSelectBackup>();
             d->labBackupdate->setText(QStringLiteral("2026-11-30"));
             return d;
         },
         U("자료 백업"), {U("최근 백업한 날짜 :"), QStringLiteral("2026-11-30"), U("백업시작")}},
        {"attachment delete", "attachment_delete.png", [] { return std::make_unique<TfrmCheck_delete>(); }, U("확인"),
         {U("목록에서 제거후 원본자료(이미지/문서파일)도 삭제함")}},
        {"database error", "database_connect_error.png",
         [] {
             auto d = std::make_unique<TfrmDatabase_connect_error>();
             d->SetDetail(U("I/O error during \"open\" operation for file \"tarnwickdb.fdb\""));
             return d;
         },
         U("데이터베이스 연결"), {U("DATABASE 연결에 실패했습니다.")}},
        {"excel export", "excel_export.png",
         [] {
             auto d = std::make_unique<TfrmDataToExcel>();
             d->SetTitle(U("주소록"));
             return d;
         },
         U("확인"),
         {QStringLiteral("Html"), QStringLiteral("Excel v1.00"), U("메모란의 내용도 엑셀로 전환 합니다."), U("시작")}},
        {"folder", "folder_path.png",
         [office] {
             auto d = std::make_unique<TfrmGetDirectoryPath>();
             // The wait below ends as soon as the six folders created above are listed. After five
             // seconds it gives up and records a failure, but the dialog is still returned.
             d->SetRootFolder(office);
             d->SelectFolder(office + QStringLiteral("Data_Photo"));
             // The folder model reads the disk in the background.
             EXPECT_TRUE(QTest::qWaitFor([&] { return d->stTree->model()->rowCount(d->stTree->rootIndex()) >= 6; }, 5000));
             return d;
         },
         U("폴더 경로 설정"), {QStringLiteral("Data_Doc"), QStringLiteral("Data_Photo"), QStringLiteral("Data_Voice")}},
        {"text prompt", "text_prompt.png",
         [] {
             auto d = std::make_unique<TfrmGetdoc>();
             d->labHelp->setText(GetdocTitlePrompt());
             d->edDoc->setText(U("2026년 거래처 명단"));
             return d;
         },
         U("내용을 입력해 주세요!"), {U("2026년 거래처 명단")}},
        {"customer lookup", "customer_lookup.png",
         [] {
             auto d = std::make_unique<TfrmGetOfficename>();
             d->show();
             d->edSeek->setText(U("상사"));
             // Calls the search handler directly instead of clicking. Of the three contacts only
             // 하늘상사 contains 상사, so the row of 홍길동 is the one expected.
             d->sbSeekClick();
             return d;
         },
         U("거래처명 또는 고객명으로 검색"), {U("홍길동"), U("하늘상사")}},
        {"fixed columns", "fixed_columns.png",
         [] {
             auto d = std::make_unique<TfrmListFixedcol>();
             d->FixedCols = 2;
             return d;
         },
         U("리트스 왼쪽 고정 컬럼"), {U("고정컬럼 없음 (기본값)"), U("적 용")}},
        {"memo", "memo.png",
         [this] {
             memoData = std::make_unique<SqlDataSet>(db, updateDb, QStringLiteral("ADDR"));
             // Selects the single contact with a memo. Its text has two lines, and the case looks
             // for the first.
             memoData->SetSelectSql(QStringLiteral("SELECT * FROM ADDR WHERE OID = ?"), {QStringLiteral("a1")});
             EXPECT_TRUE(memoData->Open());
             auto d = std::make_unique<TfrmMemoview>();
             d->SetDataSet(memoData.get());
             d->resize(520, 360);
             return d;
         },
         U("비고사항"), {U("3월 납품 건 상담."), U("저장"), U("닫기")}},
        {"open document", "open_document.png",
         [] {
             auto d = std::make_unique<TfrmOpen_document>();
             d->labFilename->setText(U("견적서_하늘상사.pdf"));
             d->edTitle->setText(U("견적서 (하늘상사)"));
             return d;
         },
         U("열기"), {U("견적서 (하늘상사)"), U("문서 파일 폴더에 자료를 복사합니다.")}},
        {"photo folder", "photo_folder.png",
         [office] {
             auto d = std::make_unique<TfrmPhoto_config>();
             d->labPicpath->setText(office + QStringLiteral("Data_Photo"));
             return d;
         },
         U("환경"), {U("기본경로:")}},
        {"photo view", "photo_view.png",
         [photo, photos] {
             auto d = std::make_unique<TfrmPhotoView>();
             // The picture lies directly in the one folder listed as allowed on the next line.
             // This is the test's own folder rather than the fixed one, and the case expects only
             // the file name, not the path.
             d->PicturePath = photo;
             d->AllowedFolders = {photos};
             d->resize(620, 520);
             return d;
         },
         QString(), {QStringLiteral("hong.jpg"), U("닫기")}},
        {"user admin", "user_admin.png",
         [] {
             auto d = std::make_unique<TfrmUserAdmin>();
             d->resize(640, 360);
             return d;
         },
         U("사용자 관리"), {QStringLiteral("hong"), QStringLiteral("kim"), U("홍길동"), U("김영희")}},
        {"user edit", "user_edit.png",
         [this] {
             userAdmin = std::make_unique<TfrmUserAdmin>();
             userAdmin->show();
             // The editor works on the current row of the list's data set, so the order matters:
             // show the list, move to u2 (kim), switch to edit mode, then build the editor on that
             // same set.
             EXPECT_TRUE(userAdmin->fqrUser->Locate(QStringLiteral("OID"), QStringLiteral("u2")));
             userAdmin->fqrUser->Edit();
             return std::make_unique<TfrmUserEdit>(userAdmin->fqrUser);
         },
         U("사용자 편집"), {QStringLiteral("kim"), U("김영희")}},
    };
    CheckScreenCases(cases);
    // Checked after the cases have run, so a message raised by any of the builders shows up here.
    EXPECT_EQ(messages, QStringList()); // no window complained while it was built
    EXPECT_EQ(notices, 0);
}

} // namespace
