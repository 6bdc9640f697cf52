/*
 * Shows the ADDR table as a contact list and keeps the grid, the detail panes, the row count and
 * the saved layout in step with one dataset, fqrData. Searches, index tabs, title clicks and
 * refreshes meet in LoadListWith, which turns the saved condition, order and start limit into a
 * query and reads it by pages, on another thread or at once. The dataset's scroll and change
 * handlers then fill the panes below, and the record editor works on the same dataset's current
 * row. SavedWhere, SavedOrder and the chosen tab carry over from one load to the next, so they
 * must be set before a load that passes no condition or order. Tickets let an answer that arrives
 * after a newer load or count be dropped.
 */
#include "contacts/Unlistdata.h"
#include "contacts/Unliststart.h"

#include "core/services/OpenWindows.h"
#include "core/shell/Unhandoff.h"
#include "core/users/Unconfig.h"
#include "core/users/Unrights.h"
#include "core/services/Messaging.h"

#include "contacts/Unconvitems.h"
#include "contacts/Uneditdata.h"
#include "contacts/Uneditpic.h"
#include "contacts/Ungetzip.h"
#include "contacts/Unlistreport.h"
#include "contacts/Unseekdata.h"
#include "core/ui/Uneditorpage.h"
#include "core/ui/Unpostallookup.h"

#include "core/shell/Unaddrmain.h"
#include "core/picklists/Unconcerns.h"
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unreadagain.h"
#include "core/settings/Uninifile.h"
#include "core/ui/Unmessage.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unsubgrid.h"
#include "core/services/Printing.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QJsonObject>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// What the print button hands the printing: every listed row (fetched to the end) and the
// OIDs of the block-selected rows.
ContactPrintRows PrintRowsOf(SqlDataSet *ds, const QStringList &blockOids)
{
    // With no open dataset the result stays wholly empty: the block selection is filled in last,
    // so it is left out too.
    ContactPrintRows rows;
    if (!ds || !ds->IsActive())
        return rows;
    ds->FetchAll();
    const QStringList fields = ds->FieldNames();
    for (int r = 0; r < ds->RecordCount(); ++r) {
        // The keys are upper-cased field names, so a reader looks a value up as "NAME" or "HPHONE"
        // whatever case the dataset reports. Values are handed over as text.
        QHash<QString, QString> row;
        for (int c = 0; c < fields.size(); ++c)
            row.insert(fields[c].toUpper(), ds->ValueAt(r, c).toString());
        rows.listed.append(row);
    }
    rows.selectedOids = blockOids;
    return rows;
}

// The section of the layout file and its two keys. "Columns" holds field:width pairs in the order
// seen on screen, such as "NAME:118,HPHONE:93"; "ActiveControl" holds the object name of the
// widget that had the focus.
const QString kGridSection = QStringLiteral("NORMAL_DATA");
const QString kLayoutColumnsKey = QStringLiteral("Columns");
const QString kLayoutActiveKey = QStringLiteral("ActiveControl");

// RGB colours of the list.
const QColor kSelectedRowBackground(212, 244, 255);
// Goes under the whole current row, not just one cell: the delegate calls a cell focused when its
// row is the current one.
const QColor kFocusBackground(124, 222, 255);
const QColor kButtonFace(240, 240, 240);
const QColor kWomanBirthday(255, 255, 191);
const QColor kManBirthday(99, 102, 237);

// One entry of the grid's column table. The entry's place in the table is also the column's
// logical index in the header and the model. HasPageIndexes reads the same table, so adding a
// field here also declares that the database has an index on it in both directions.
struct DefaultColumn
{
    const char *field;
    const char *title;
    int width; // 0: the grid's default
};

// Stands in for the entries with width 0, such as BRANCH or SEX, when BuildGrid sizes the columns.
constexpr int kDefaultColumnWidth = 80;

// The least a pane of the window keeps when sizes from the settings would take it all.
constexpr int kMinPaneSize = 100;

// Characters of the widest text column of ADDR (UPMOO).
constexpr int kWidestTextColumn = 160;

// The grid's columns in their designed order, with the titles they show when the user has
// set none.
const DefaultColumn kDefaultColumns[] = {
    {"SELEC", "√", 16},
    {"NAME", "이름", 118},
    {"CONCERN1", "관계(1)", 129},
    {"CONCERN2", "관계(2)", 115},
    {"HPHONE", "휴대폰", 93},
    {"TEL1", "집전화", 87},
    {"OFFICE", "회사명", 124},
    {"TEL2", "직통", 98},
    {"TEL3", "대표전화", 85},
    {"TEL301", "내선", 30},
    {"NAMECODE", "관리번호", 67},
    {"JUMINNO", "주민No", 166},
    {"BIRTHDAY", "생일", 90},
    {"BIRTHCHK", "+-", 0},
    {"MARRYDAY", "결혼기념일", 91},
    {"MARRDCHK", "+-", 0},
    {"ZIP1", "우편(집)", 65},
    {"ADD11", "집주소", 337},
    {"ADD12", "집주소 ...", 280},
    {"BRANCH", "부서", 0},
    {"DUTY", "직책", 74},
    {"UPMOO", "담당업무", 228},
    {"ZIP2", "우편(회)", 0},
    {"ADD21", "회사주소", 324},
    {"ADD22", "회사주소 ...", 298},
    {"FAX2", "팩스", 111},
    {"PRN_ADR", "우편발송", 51},
    {"JONCHING", "존칭", 0},
    {"MEMO", "메모", 0},
    {"EMAIL", "E-MAIL", 197},
    {"HPAGE", "홈페이지", 152},
    {"PICTURE", "사진", 149},
    {"EDATE", "수정일", 99},
    {"WDATE", "등록일", 97},
    {"EXT1", "사용자지정 1", 131},
    {"EXT2", "사용자지정 2", 178},
    {"SEX", "성", 0},
    {"SEEKSTR", "검색어", 288},
    {"EXTSTR1", "...", 200},
    {"EXTSTR2", "...", 200},
    {"EXTSTR3", "...", 200},
    {"EXTSTR4", "...", 200},
    {"EXTSTR5", "...", 200},
    {"DDNAME", "담당자", 80},
};

// Besides the alignment, this decides which columns BuildGrid widens until a full phone number
// fits. The extension TEL301 is not among them and keeps its narrow designed width.
bool IsRightAligned(const QString &field)
{
    static const QStringList phones = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};
    return phones.contains(field);
}

bool IsCentred(const QString &field)
{
    static const QStringList centred = {"SELEC", "BIRTHCHK", "MARRDCHK", "ZIP1", "ZIP2", "EXT2", "SEX"};
    return centred.contains(field);
}

// The mark must go on beginning with " [": SetSortMarks finds an old mark by these two characters
// and cuts the title there before adding a new one.
QString SortMark(bool descending)
{
    return descending ? U(" [▼]") : U(" [▲]");
}

// The cells of the contact grid: the colours by field and state, phones right-aligned and
// the short mark columns centred.
class ContactGridDelegate : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent and deletes it, while list_ is only borrowed and must
    // outlive the painting.
    explicit ContactGridDelegate(TfrmListdata *list) : QStyledItemDelegate(list->rdgData), list_(list) {}

protected:
    // Runs for each cell painted, so it only reads values and colours. The model index carries the
    // logical column, so the field stays right after the user has dragged columns about.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString field = list_->dsData->Columns().value(index.column()).field;
        const SqlDataSet *ds = list_->fqrData;
        const QString sex = ds->ValueAt(index.row(), ds->FieldIndex(QStringLiteral("SEX"))).toString();
        QItemSelectionModel *selection = list_->rdgData->selectionModel();
        const bool current = selection && selection->currentIndex().row() == index.row();
        const bool selected = selection && selection->isRowSelected(index.row(), {});
        // One shared empty settings object lets the call take a reference in both cases. A
        // temporary in its place would make the conditional expression copy the whole settings for
        // every painted cell.
        static const UserSettings kNoSettings;
        const ContactCellColours colours =
            ContactCellColoursFor(field, sex, selected, current, Dm ? Dm->UserSettings : kNoSettings);
        // Text and HighlightedText get the same colour, and so do the background and Highlight.
        // Otherwise the style would paint selected cells in the system's selection colours over
        // those chosen here.
        option->palette.setColor(QPalette::Text, colours.text);
        option->palette.setColor(QPalette::HighlightedText, colours.text);
        option->backgroundBrush = colours.background;
        option->palette.setColor(QPalette::Highlight, colours.background);
        if (IsRightAligned(field))
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        else if (IsCentred(field))
            option->displayAlignment = Qt::AlignCenter;
        else
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }

private:
    TfrmListdata *list_;
};

QLabel *NewLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QToolButton *NewToolButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(40);
    return b;
}

// An editable combo starting with one blank item, so its text is empty until something is typed or
// picked. NoInsert keeps a typed search text from being added to the list when Enter is pressed.
QComboBox *NewCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItem(QString());
    return c;
}

// The column whose characters the tabs compare, as the database's index on it spells it.
QString UnicodeText(const QString &column)
{
    // For NAME this gives CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8). Firebird uses an index on
    // an expression only when the statement holds the same expression, so a change of the text or
    // the length here needs the same change in the index.
    return QStringLiteral("CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8)").arg(column).arg(kWidestTextColumn);
}

} // namespace

// Tells LoadListWith whether the end of a sorted list may be read backwards by key. The comparison
// is exact, so the name must be in upper case as in the column table; a field outside that table,
// such as CONCERNS, gives false.
bool HasPageIndexes(const QString &column)
{
    // The memo is a text blob, which no index holds.
    if (column == QLatin1String("MEMO"))
        return false;
    return std::any_of(std::begin(kDefaultColumns), std::end(kDefaultColumns),
                       [&](const DefaultColumn &c) { return column == QLatin1String(c.field); });
}

// ------------------------------------------------------------------ pure parts

const QStringList &IndexTabTable()
{
    // What each index tab compares with, by tab position: 0 and 1 are the two whole-list tabs, 2
    // to 15 the syllables from 가 to 하, 16 to 41 the letters A to Z, then "(" and a blank.
    // IndexTabCondition takes the next entry as the upper bound of a syllable range, so the
    // syllables must stay together and in rising order.
    static const QStringList table = [] {
        QStringList t = {QStringLiteral("ALL"), QStringLiteral("2000")};
        for (const char *s : {"가", "나", "다", "라", "마", "바", "사", "아", "자", "차", "카", "타", "파", "하"})
            t << U(s);
        for (char c = 'A'; c <= 'Z'; ++c)
            t << QString(QLatin1Char(c));
        t << QStringLiteral("(") << QStringLiteral(" ");
        return t;
    }();
    return table;
}

// The words shown on the tabs, entry for entry parallel to IndexTabTable: ㄱ stands where that
// table has 가. Adding or removing an entry in one table alone would make the tabs after it search
// for the wrong letter. The second caption is replaced as soon as ShowStartCountTab runs.
const QStringList &IndexTabCaptions()
{
    static const QStringList captions = [] {
        QStringList t = {AllRowsWord(), QStringLiteral("2000")};
        for (const char *s : {"ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"})
            t << U(s);
        for (char c = 'A'; c <= 'Z'; ++c)
            t << QString(QLatin1Char(c));
        t << QStringLiteral("(") << QStringLiteral(" ");
        return t;
    }();
    return captions;
}

// Serves as caption and as value: StartLimit reads this word in the setting as "no limit", and
// LoadListWith compares the start tab's text with it.
QString AllRowsWord()
{
    return U("전체자료");
}

// Holds no digits, which matters: LoadListWith passes the start tab's text to StartLimit, and this
// word comes back as no limit.
QString StartListWord()
{
    return U("처음목록");
}

// Gives the greatest number of rows for the first list, or nothing for no limit. "500" or " 500 "
// gives 500; an empty text, the all-rows word, "1,000", "-5", "0" and a number too large for an
// int all give no limit.
std::optional<int> StartLimit(const QString &setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty() || text == AllRowsWord())
        return std::nullopt;
    // Tested digit by digit because toInt alone would also accept a sign, as in "+5".
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

// Builds the condition for one index tab on the given column. The whole-list tabs, the blank tab
// and a column AddrColumnName does not know give nothing, and tsIndexChange then starts no load.
std::optional<SqlCondition> IndexTabCondition(int tab, const QString &column)
{
    const QString c = AddrColumnName(column);
    if (c.isEmpty() || tab <= kIndexTabStart || tab >= kIndexTabBlank)
        return std::nullopt;
    const QStringList &table = IndexTabTable();
    const QString t = table.at(tab);
    const QChar first = t.at(0);
    // In character order the span from "(" to "Z" takes in the bracket tab and the 26 letters,
    // while the Korean syllables lie far above it. The tab "2000" would fit as well but has been
    // turned away above.
    if (first >= QLatin1Char('(') && first <= QLatin1Char('Z')) {
        // Tab A gives "a%" and "A%", so both cases are found. For the bracket tab both patterns
        // are the same "(%".
        return SqlCondition(QStringLiteral(" ( %1 LIKE ? OR %1 LIKE ? ) ").arg(c),
                            {t.toLower() + QLatin1Char('%'), t + QLatin1Char('%')});
    }
    // The syllable ranges compare in Unicode order. The table's own order is that of the
    // CP949 bytes, in which the syllables outside the 2,350 of the older standard (such as
    // 힣 or 똠) sort before 가 and would fall under no tab at all.
    const QString text = (c == QLatin1String("MEMO") || c == QLatin1String("CONCERNS")) ? c : UnicodeText(c);
    // The last syllable tab has no upper bound, since the entry after it in the table is the
    // letter A, which sorts before every syllable and would leave the range empty.
    if (t == U("하"))
        return SqlCondition(QStringLiteral(" %1 >= ? ").arg(text), {t});
    // Tab 2 gives the range from 가 to 나, in which a name such as 김철수 falls.
    return SqlCondition(QStringLiteral(" %1 >= ? AND %1 <= ? ").arg(text), {t, table.at(tab + 1)});
}

// Joins the parts that are present, one to a line. The placeholders of the join stand before those
// of the condition in this text, so the values must be bound in that order. serverOrderLine, when
// set, takes the place of orderLine.
QString ContactListQuery::Sql() const
{
    QStringList lines = {selectLine, fromLine};
    if (!joinLine.isEmpty())
        lines << joinLine;
    if (!whereLine.isEmpty())
        lines << whereLine;
    const QString order = serverOrderLine.isEmpty() ? orderLine : serverOrderLine;
    if (!order.isEmpty())
        lines << order;
    return lines.join(QLatin1Char('\n'));
}

// Reads an ORDER BY line back into one column and a direction, the form a paged read needs. "ORDER
// BY NAME DESC" gives NAME descending and "ORDER BY NAME" gives it ascending. A second column, any
// other fourth word (even ASC), an unknown column or one of the two long text columns gives
// nothing, and the list is then read whole.
std::optional<SortField> SortOf(const QString &orderLine)
{
    const QStringList words = orderLine.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3 || words.size() > 4 || words[0].compare("ORDER", Qt::CaseInsensitive) != 0
        || words[1].compare("BY", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString column = AddrColumnName(words[2]);
    const bool descending = words.size() == 4 && words[3].compare("DESC", Qt::CaseInsensitive) == 0;
    if (column.isEmpty() || (words.size() == 4 && !descending) || column == QLatin1String("MEMO")
        || column == QLatin1String("CONCERNS"))
        return std::nullopt;
    return SortField{column, descending};
}

// Counts what Sql would return, without the order, which cannot change the number. With a limit of
// 500 the inner query stops after 500 rows, so the count is never above the limit.
QString ContactListQuery::CountSql() const
{
    // The row source goes into the statement in the last arg call, so a per cent sign inside a
    // condition cannot be taken for a placeholder.
    const QString rows = QStringList{fromLine, joinLine, whereLine}.join(QLatin1Char(' '));
    return limit ? QStringLiteral("SELECT COUNT(*) FROM (SELECT FIRST %1 1 AS X %2)").arg(*limit).arg(rows)
                 : QStringLiteral("SELECT COUNT(*) %1").arg(rows);
}

// For a list with a condition, "ORDER BY NAME DESC" becomes "ORDER BY NAME || '' DESC". The order
// is the same, but Firebird cannot walk the index on NAME for an expression, so it is left to find
// the rows through the condition and sort those few. Without a condition, or for a line of another
// shape, the text comes back unchanged.
QString ServerOrderLine(const QString &orderLine, bool hasCondition)
{
    // Columns for which the added empty text would not do: joined with a text, a number would sort
    // as characters, 10 before 9. The two long text columns are left alone as well.
    static const QStringList notText = {"EXT1M", "EXT2M", "CASHPOINT", "MEMO", "CONCERNS"};
    const QStringList words = orderLine.simplified().split(QLatin1Char(' '));
    if (!hasCondition || words.size() < 3 || words.size() > 4 || words[0].compare("ORDER", Qt::CaseInsensitive) != 0
        || words[1].compare("BY", Qt::CaseInsensitive) != 0)
        return orderLine;
    const QString column = AddrColumnName(words[2]);
    const bool descending = words.size() == 4 && words[3].compare("DESC", Qt::CaseInsensitive) == 0;
    if (column.isEmpty() || notText.contains(column) || (words.size() == 4 && !descending))
        return orderLine;
    return QStringLiteral("ORDER BY %1 || ''").arg(column) + (descending ? QStringLiteral(" DESC") : QString());
}

// The first rule that fits wins: current row, selected row, mark column, the user's own colours,
// then birthday. A user's colour for BIRTHDAY therefore replaces both birthday colours, and no
// user colour shows on the current row or a selected one.
ContactCellColours ContactCellColoursFor(const QString &field, const QString &sex, bool rowSelected, bool focused,
                                         const UserSettings &settings)
{
    if (focused)
        return {Qt::black, kFocusBackground};
    // The mark column keeps its button colour in a selected row, so the block stays apart from the
    // marks; on the current row it takes the focus colour like the other cells.
    if (rowSelected)
        return {Qt::black, field == QLatin1String("SELEC") ? kButtonFace : kSelectedRowBackground};
    if (field == QLatin1String("SELEC"))
        return {Qt::black, kButtonFace};
    if (const auto c = GridFontFieldColours(settings, field))
        return {c->text, c->background};
    if (field == QLatin1String("BIRTHDAY")) {
        // Either value counts as a woman's birthday; anything else, an empty field included, falls
        // to the blue cell with white text below.
        if (sex == U("여") || sex == QLatin1String("-"))
            return {Qt::black, kWomanBirthday};
        return {Qt::white, kManBirthday};
    }
    return {Qt::black, Qt::white};
}

// Writes the columns in the order given, as "NAME:118,HPHONE:93". The colon and the comma separate
// the parts, so a field name may hold neither. The result is that of EndUpdate, after both keys
// have been handed over.
bool SaveGridLayout(const QString &fileName, const QString &section, const GridLayout &layout)
{
    QStringList columns;
    for (const GridLayoutEntry &e : layout.columns)
        columns << QStringLiteral("%1:%2").arg(e.field).arg(e.width);
    TIniFile ini(fileName);
    ini.BeginUpdate();
    ini.WriteString(section, kLayoutColumnsKey, columns.join(QLatin1Char(',')));
    ini.WriteString(section, kLayoutActiveKey, layout.activeControl);
    return ini.EndUpdate();
}

// Reads back what SaveGridLayout wrote. A missing file or a missing "Columns" key gives nothing,
// and RestoreLayout then leaves the designed columns in place.
std::optional<GridLayout> LoadGridLayout(const QString &fileName, const QString &section)
{
    const TIniFile ini(fileName);
    if (!QFileInfo::exists(fileName) || !ini.ValueExists(section, kLayoutColumnsKey))
        return std::nullopt;
    GridLayout layout;
    const QString text = ini.ReadString(section, kLayoutColumnsKey, QString());
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const QString field = AddrColumnName(parts.value(0).trimmed());
        // A field that is no column of ADDR is passed over, so a name left in the file from
        // elsewhere cannot upset the rest of the layout.
        if (field.isEmpty())
            continue;
        bool ok = false;
        const int width = parts.value(1).trimmed().toInt(&ok);
        // A width that is not a number becomes 0, and others are held between 0 and 4000:
        // "NAME:9999" gives 4000 and "NAME:abc" gives 0. ApplyGridLayout takes 0 to mean that the
        // column keeps its present width.
        layout.columns.push_back({field, ok ? std::clamp(width, 0, 4000) : 0});
    }
    layout.activeControl = ini.ReadString(section, kLayoutActiveKey, QString());
    return layout;
}

// ------------------------------------------------------------------ the window

TfrmListdata::TfrmListdata(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListdata"));
    setWindowTitle(U("주소록"));
    if (Dm)
        Forms()->frmListdata = this;
    timEdit = new QTimer(this);
    // Opens the editor a tenth of a second after a call or another window has asked for a contact,
    // once the calling code has returned. As a single-shot timer it starts over when asked again
    // within that time, so two quick requests open one editor.
    timEdit->setSingleShot(true);
    timEdit->setInterval(100);
    connect(timEdit, &QTimer::timeout, this, [this] { sbEditClick(); });

    fqrData = CreateContactDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(), this)
                  .release();
    fqrData->setObjectName(QStringLiteral("fqrData"));
    Rules.oidCounter = &NewRecordCounter;
    // Runs after a stored change: the photo may be another one and the number of rows may differ,
    // so both are renewed, the count on the count thread.
    Rules.afterChange = [this] {
        LoadPhotoPane();
        ShowRecordCount();
    };
    Rules.Install(*fqrData);
    // Each move to another row refills the panes below through this handler. It touches widgets
    // that the Build methods create further down, so the dataset must not be opened before they
    // have run.
    fqrData->AfterScroll = [this](SqlDataSet &) { ShowCurrentRow(); };
    // A saved or cancelled edit (in the record editor, which works on this dataset) changes
    // the current row without scrolling: the panel below shows what was stored.
    connect(fqrData, &SqlDataSet::RowChanged, this, [this](int row) {
        // A change to a row other than the current one does not concern the panes, and during an
        // edit they keep showing the state before it.
        if (row == fqrData->RecNo() && fqrData->GetState() == SqlDataSet::State::Browse)
            ShowCurrentRow();
    });
    connect(fqrData, &SqlDataSet::CountArrived, this, [this](int count) { ShowCount(count); });
    // A load the server did not answer runs again once it is back; with none kept, the pages
    // it did not give are read again.
    loadAgain_ = new ReadAgainWhenBack(fqrData, [this] { fqrData->Refresh(); }, this);
    loadAgain_->OtherwiseWhenBack([this] { fqrData->ReadFailedPagesAgain(); });
    // A page the server did not give leaves the grid where the rows are: back on the current
    // row, whose page is kept, rather than over blank rows; the page is read again once the
    // connection is back.
    connect(fqrData, &SqlDataSet::PageFailed, this, [this] {
        // dsData is tested because this handler is connected before BuildGrid creates the model.
        if (fqrData->RecNo() >= 0 && dsData)
            rdgData->scrollTo(dsData->index(fqrData->RecNo(), 0));
        if (Dm && Dm->IsConnectionLost())
            Dm->ConnectionAnswers(U("목록의 일부를 읽지 못했습니다. 다시 연결되면 다시 읽습니다."));
    });
    connect(fqrData, &SqlDataSet::DatabaseError, this, [this](const QSqlError &error) {
        if (!fqrData->LastErrorSilent())
            ShowMessage(error.text(), this);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order counts. BuildSeekPanel connects sbSeekview, which BuildTitleAndTools creates, and
    // BuildMenu adds its actions to rdgData, which BuildGrid creates. ApplyRights comes after all
    // of them because it hides buttons and menu entries.
    BuildTitleAndTools();
    BuildSeekPanel();
    BuildGrid();
    BuildBottom();
    BuildMenu();

    RxSplitter1 = new QSplitter(Qt::Vertical, this);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    // The grid and the index tabs share one pane of the splitter, so the tabs stay attached to the
    // grid's lower edge when the user moves the divider.
    auto *gridHost = new QWidget(RxSplitter1);
    auto *gridLayout = new QVBoxLayout(gridHost);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(rdgData, 1);
    gridLayout->addWidget(tsIndex);
    RxSplitter1->addWidget(gridHost);
    RxSplitter1->addWidget(pnBottom);
    // Height gained by enlarging the window goes to the grid; the pane below keeps its size.
    RxSplitter1->setStretchFactor(0, 1);
    RxSplitter1->setStretchFactor(1, 0);

    layout->addWidget(pnTitle);
    layout->addWidget(pnTool);
    layout->addWidget(pnSeek);
    layout->addWidget(RxSplitter1, 1);

    SavedWhere = SqlCondition();
    SavedOrder.clear();
    ApplyRights();
    BuildActions();
}

TfrmListdata::~TfrmListdata()
{
    // Sizes are kept only from a window that has been shown. Before FormShow the panes have
    // neither the saved sizes nor a real layout, and writing them would overwrite the user's
    // settings with chance values.
    if (shown_ && Dm) {
        UserSettings &s = Dm->UserSettings;
        s.list_pnbottom_height = pnBottom->height();
        s.list_photo_width = pnPhoto->width();
        s.list_pc_mode = pcMemo->currentIndex();
        s.list_fixed_col = FixedCols;
        SaveListSettings(s);
    }
    // A search still reading for this window is of no use any more.
    StopAwayRead(awayRead_);
    // The dataset's handlers reach into this window: they go before its widgets do.
    fqrData->AfterScroll = nullptr;
    Rules.afterChange = nullptr;
    fqrData->Close();
    // The entry is cleared only while it still names this window: a list opened later may have put
    // itself there already.
    if (Dm && Forms()->frmListdata == this)
        Forms()->frmListdata = nullptr;
}

void TfrmListdata::BuildTitleAndTools()
{
    pnTitle = new QFrame(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(26);
    auto *tl = new QHBoxLayout(pnTitle);
    tl->setContentsMargins(8, 0, 8, 0);
    labTitle = new QLabel(U("◈ 등록자 리스트  ◈"), pnTitle);
    labTitle->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    tl->addWidget(labTitle);
    tl->addStretch();
    if (Dm) {
        const QString picture = GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_list_title_batang);
        if (!Dm->Branding.pic_list_title_batang.isEmpty() && QFileInfo::exists(picture)) {
            // The selector names the frame alone, so the picture is not painted again behind the
            // label inside it.
            pnTitle->setStyleSheet(QStringLiteral("#pnTitle { border-image: url(\"%1\"); }")
                                       .arg(QFileInfo(picture).absoluteFilePath()));
        }
    }

    pnTool = new QFrame(this);
    pnTool->setObjectName(QStringLiteral("pnTool"));
    auto *bl = new QHBoxLayout(pnTool);
    bl->setContentsMargins(2, 2, 2, 2);
    bl->setSpacing(2);
    sbAppend = NewToolButton(U("등록"), pnTool);
    sbCopy = NewToolButton(U(" 복사\r\n(신규)"), pnTool);
    sbEdit = NewToolButton(U("수정"), pnTool);
    sbDelete = NewToolButton(U("자료삭제"), pnTool);
    sbPrint = NewToolButton(U("프린트"), pnTool);
    sbSeekview = NewToolButton(U("검색"), pnTool);
    tbSms = NewToolButton(U("휴대폰\r\n문자보내기"), pnTool);
    tbToExcel = NewToolButton(U("MsExcel \r\n파일로 저장"), pnTool);
    sbConfig = NewToolButton(U("환경설정"), pnTool);
    for (QToolButton *b : {sbAppend, sbCopy, sbEdit, sbDelete, sbPrint, sbSeekview, tbSms, tbToExcel, sbConfig})
        bl->addWidget(b);
    // Without a printing service the button stays visible but cannot be pressed.
    sbPrint->setEnabled(Printing().Available());
    connect(sbPrint, &QToolButton::clicked, this,
            [this] { Printing().PrintContactList(this, PrintRowsOf(fqrData, BlockSelection())); });
    connect(tbToExcel, &QToolButton::clicked, this,
            [this] { ExportGridToExcel(rdgData, U("주소 리스트"), false, false); });
    connect(sbConfig, &QToolButton::clicked, this, [this] {
        // A confirmed settings dialog may have changed captions, the start limit or the order of
        // work, so the list is built anew; a cancelled one leaves it alone.
        if (RunConfigDialog(this, false))
            RefreshList();
    });
    connect(tbSms, &QToolButton::clicked, this, [this] { tbSmsClick(); });
    connect(sbAppend, &QToolButton::clicked, this, [this] { sbAppendClick(); });
    connect(sbCopy, &QToolButton::clicked, this, [this] { sbCopyClick(); });
    connect(sbEdit, &QToolButton::clicked, this, [this] { sbEditClick(); });
    bl->addStretch();
}

void TfrmListdata::BuildSeekPanel()
{
    pnSeek = new QFrame(this);
    pnSeek->setObjectName(QStringLiteral("pnSeek"));
    pnSeek->setFrameShape(QFrame::StyledPanel);
    auto *l = new QHBoxLayout(pnSeek);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(4);

    edName = new QLineEdit(pnSeek);
    edNamecode = new QLineEdit(pnSeek);
    cbUser = NewCombo(pnSeek);
    cbConcern1 = NewCombo(pnSeek);
    cbConcern2 = NewCombo(pnSeek);
    edTel = new QLineEdit(pnSeek);
    edSeekstr = new QLineEdit(pnSeek);
    labDdname = NewLabel(U("담당"), pnSeek);
    labGroupname = NewLabel(U("관계"), pnSeek);
    labSeekstr = NewLabel(U("검색어"), pnSeek);
    btnSeekrun = new QPushButton(U("검색"), pnSeek);
    sbConcerns = new QToolButton(pnSeek);
    sbConcerns->setText(QStringLiteral("..."));
    sbConcerns->setToolTip(U("복수 그룹"));

    edName->setObjectName(QStringLiteral("edName"));
    edNamecode->setObjectName(QStringLiteral("edNamecode"));
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbConcern1->setObjectName(QStringLiteral("cbConcern1"));
    cbConcern2->setObjectName(QStringLiteral("cbConcern2"));
    edTel->setObjectName(QStringLiteral("edTel"));
    edSeekstr->setObjectName(QStringLiteral("edSeekstr"));

    edName->setFixedWidth(110);
    edNamecode->setFixedWidth(70);
    cbUser->setFixedWidth(80);
    cbConcern1->setFixedWidth(90);
    cbConcern2->setFixedWidth(90);
    edTel->setFixedWidth(100);
    edSeekstr->setFixedWidth(110);

    l->addWidget(NewLabel(U("이름\r\n회사"), pnSeek));
    l->addWidget(edName);
    l->addWidget(NewLabel(U("관리\r\n번호"), pnSeek));
    l->addWidget(edNamecode);
    l->addWidget(labDdname);
    l->addWidget(cbUser);
    l->addWidget(labGroupname);
    l->addWidget(cbConcern1);
    l->addWidget(cbConcern2);
    l->addWidget(sbConcerns);
    l->addWidget(NewLabel(U("☏"), pnSeek));
    l->addWidget(edTel);
    l->addWidget(labSeekstr);
    l->addWidget(edSeekstr);
    l->addWidget(btnSeekrun);
    l->addStretch();

    // Both "검색" buttons open the detailed search; the quick search runs on Enter.
    connect(sbSeekview, &QToolButton::clicked, this, [this] { sbSeekviewClick(); });
    connect(btnSeekrun, &QPushButton::clicked, this, [this] { sbSeekviewClick(); });

    // Only the field being typed in counts: entering one clears the others; Enter searches.
    for (QWidget *w : std::initializer_list<QWidget *>{edName, edNamecode, edTel, edSeekstr, cbUser, cbConcern1,
                                                        cbConcern2}) {
        // An editable combo passes its typing to a line edit of its own, so both are watched;
        // eventFilter leads the inner one back to its combo.
        w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->lineEdit()->installEventFilter(this);
    }
    // Picking a first group empties the second before the search starts. Otherwise a second group
    // chosen under the old first one would still narrow the result.
    connect(cbConcern1, &QComboBox::activated, this, [this] {
        {
            const QSignalBlocker block(cbConcern2);
            cbConcern2->clear();
            cbConcern2->addItem(QString());
        }
        RunQuickSearch();
    });
    connect(cbConcern2, &QComboBox::activated, this, [this] { RunQuickSearch(); });
    connect(cbUser, &QComboBox::activated, this, [this] { RunQuickSearch(); });
    connect(sbConcerns, &QToolButton::clicked, this, [this] { sbConcernsClick(); });
}

// Creates the grid, its model and the index tabs, and ties the grid's current row to the dataset's
// in both directions. It loads nothing; the first load comes with FormShow.
void TfrmListdata::BuildGrid()
{
    rdgData = new QTableView(this);
    // F4 reaches the grid and the quick fields as a key when the window is not the active one
    // (the list's shortcut acts only in the active window): it opens the detailed search too.
    rdgData->installEventFilter(this);
    rdgData->setObjectName(QStringLiteral("rdgData"));
    dsData = new DataSetModel(fqrData, this);
    QList<DataSetModel::Column> columns;
    for (const DefaultColumn &c : kDefaultColumns)
        columns.push_back({QLatin1String(c.field), U(c.title)});
    dsData->SetColumns(columns);
    // The model is set before the connection to selectionModel below, because setModel gives the
    // view a new selection model and a connection to the earlier one would never fire.
    rdgData->setModel(dsData);
    rdgData->setItemDelegate(new ContactGridDelegate(this));
    SetupGrid(rdgData, {.selection = QAbstractItemView::ExtendedSelection, .rowHeight = 18, .wordWrap = false});
    rdgData->setTextElideMode(Qt::ElideNone);
    rdgData->verticalHeader()->setMinimumSectionSize(18);
    rdgData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = rdgData->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(kDefaultColumnWidth);
    // The designed widths fit the phone layout in the default list font; a wider font
    // still shows whole numbers (a saved layout of the user's comes after this).
    const int phoneWidth = rdgData->fontMetrics().horizontalAdvance(QStringLiteral("0000)0000-0000")) + 10;
    // At this point the header is still in its designed order, and resizeSection takes the logical
    // index, which is the place in the table. A phone column such as HPHONE gets the larger of its
    // designed 93 and the measured width of a full number.
    for (int i = 0; i < int(std::size(kDefaultColumns)); ++i) {
        int width = kDefaultColumns[i].width > 0 ? kDefaultColumns[i].width : kDefaultColumnWidth;
        if (IsRightAligned(QLatin1String(kDefaultColumns[i].field)))
            width = std::max(width, phoneWidth);
        header->resizeSection(i, width);
        // The memo stays a column of the model but is hidden in the grid; its text appears in the
        // pane below.
        if (QLatin1String(kDefaultColumns[i].field) == QLatin1String("MEMO"))
            header->setSectionHidden(i, true);
    }
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { rdgDataTitleClick(logical); });
    // A column dragged to a new place is kept at once. (A drag never ends in a title click
    // here, so no sort can follow it.)
    connect(header, &QHeaderView::sectionMoved, this, [this] { SaveLayout(); });
    connect(rdgData->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // syncing_ stops the circle in which the grid moves the dataset and the dataset
                // moves the grid back. Outside Browse the dataset is not moved, so a click on
                // another row cannot leave a record that is being edited.
                if (syncing_ || !current.isValid() || fqrData->GetState() != SqlDataSet::State::Browse)
                    return;
                syncing_ = true;
                fqrData->MoveTo(current.row());
                syncing_ = false;
            });
    connect(fqrData, &SqlDataSet::CurrentChanged, this, [this](int row) { SyncViewToDataSet(row); });

    tsIndex = new QTabBar(this);
    tsIndex->setObjectName(QStringLiteral("tsIndex"));
    tsIndex->setShape(QTabBar::RoundedSouth);
    tsIndex->setExpanding(false);
    tsIndex->setUsesScrollButtons(true);
    tsIndex->setDrawBase(false);
    // The tabs are added before the signal is connected. QTabBar makes the first tab current as it
    // is added and reports that as a change, which would start a load while the window is still
    // being built.
    for (const QString &caption : IndexTabCaptions())
        tsIndex->addTab(caption);
    tsIndex->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: rgb(237, 99, 39); color: white; padding: 1px 5px; margin: 0px; "
        "border: 1px solid rgb(200, 80, 30); }"
        "QTabBar::tab:selected { background: rgb(80, 80, 80); }"));
    connect(tsIndex, &QTabBar::currentChanged, this, [this](int tab) { tsIndexChange(tab); });
}

void TfrmListdata::BuildBottom()
{
    pnBottom = new QFrame(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    auto *bl = new QHBoxLayout(pnBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    RxSplitter2 = new QSplitter(Qt::Horizontal, pnBottom);
    RxSplitter2->setObjectName(QStringLiteral("RxSplitter2"));
    bl->addWidget(RxSplitter2);

    pnManinfo = new QFrame(RxSplitter2);
    pnManinfo->setObjectName(QStringLiteral("pnManinfo"));
    pnManinfo->setFrameShape(QFrame::StyledPanel);
    auto *ml = new QGridLayout(pnManinfo);
    ml->setContentsMargins(4, 4, 4, 4);
    ml->setVerticalSpacing(2);
    labOffice = new QLabel(pnManinfo);
    labBranch = new QLabel(pnManinfo);
    labDuty = new QLabel(pnManinfo);
    labUpmoo = new QLabel(pnManinfo);
    edOffice = new QLineEdit(pnManinfo);
    edBranch = new QLineEdit(pnManinfo);
    edDuty = new QLineEdit(pnManinfo);
    edUpmoo = new QLineEdit(pnManinfo);
    edEmail = new QLineEdit(pnManinfo);
    edHpage = new QLineEdit(pnManinfo);
    // The first four labels get their words from SetSearchLabels, which follows the user's column
    // captions; the last two are fixed. The fields are for show only and take neither typing nor
    // focus.
    const std::pair<QWidget *, QLineEdit *> rows[] = {
        {labOffice, edOffice}, {labBranch, edBranch},
        {labDuty, edDuty},     {labUpmoo, edUpmoo},
        {new QLabel(QStringLiteral("E-Mail"), pnManinfo), edEmail},
        {new QLabel(QStringLiteral("Home"), pnManinfo), edHpage},
    };
    int r = 0;
    for (const auto &[label, edit] : rows) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        ml->addWidget(label, r, 0);
        ml->addWidget(edit, r, 1);
        ++r;
    }
    ml->setRowStretch(r, 1);
    pnManinfo->setMinimumWidth(220);

    pcMemo = new QTabWidget(RxSplitter2);
    pcMemo->setObjectName(QStringLiteral("pcMemo"));
    tsMemo = new QWidget(pcMemo);
    dbMemo = new QPlainTextEdit(tsMemo);
    dbMemo->setReadOnly(true);
    (new QVBoxLayout(tsMemo))->addWidget(dbMemo);
    tsCash = new QWidget(pcMemo);
    rdgCash = new QTableView(tsCash);
    (new QVBoxLayout(tsCash))->addWidget(rdgCash);
    tsCti = new QWidget(pcMemo);
    rdgCti = new QTableView(tsCti);
    (new QVBoxLayout(tsCti))->addWidget(rdgCti);
    tsConcerns = new QWidget(pcMemo);
    dbConcerns = new QPlainTextEdit(tsConcerns);
    dbConcerns->setReadOnly(true);
    (new QVBoxLayout(tsConcerns))->addWidget(dbConcerns);
    for (QWidget *page : {tsMemo, tsCash, tsCti, tsConcerns})
        page->layout()->setContentsMargins(0, 0, 0, 0);
    pcMemo->addTab(tsMemo, U("메모"));
    pcMemo->addTab(tsCash, U("수입/지출"));
    pcMemo->addTab(tsCti, U("통화내역"));
    pcMemo->addTab(tsConcerns, U("소속단체"));

    pnPhoto = new QFrame(RxSplitter2);
    pnPhoto->setObjectName(QStringLiteral("pnPhoto"));
    pnPhoto->setFrameShape(QFrame::StyledPanel);
    auto *pl = new QVBoxLayout(pnPhoto);
    pl->setContentsMargins(2, 2, 2, 2);
    imgPhoto = new QLabel(U("사진 없음"), pnPhoto);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setScaledContents(false);
    pl->addWidget(imgPhoto);

    RxSplitter2->addWidget(pnManinfo);
    RxSplitter2->addWidget(pcMemo);
    RxSplitter2->addWidget(pnPhoto);
    // The middle pane with the memo and the grids takes the width gained by enlarging the window.
    RxSplitter2->setStretchFactor(1, 1);
    // Moving the divider changes the room for the photo, so the picture is scaled again. The width
    // goes into the settings in memory here and is stored when the window closes.
    connect(RxSplitter2, &QSplitter::splitterMoved, this, [this] {
        if (Dm)
            Dm->UserSettings.list_photo_width = pnPhoto->width();
        LoadPhotoPane();
    });
}

// Builds the context menu and gives three of its actions keys that act in the grid.
void TfrmListdata::BuildMenu()
{
    pmMain = new QMenu(this);
    pmAppend = pmMain->addAction(U("등록"));
    pmCopy = pmMain->addAction(U("복사(신규) "));
    pmEdit = pmMain->addAction(U("수정"));
    pmDelete = pmMain->addAction(U("삭제"));
    pmMain->addSeparator();
    N22 = pmMain->addAction(U("모두보기"));
    nnToExcel = pmMain->addAction(U("Ms Excel 파일로 자료 저장"));
    pmMain->addSeparator();
    N1 = pmMain->addAction(U("위치저장"));
    connect(pmAppend, &QAction::triggered, this, [this] { sbAppendClick(); });
    connect(pmCopy, &QAction::triggered, this, [this] { sbCopyClick(); });
    connect(pmEdit, &QAction::triggered, this, [this] { sbEditClick(); });
    pmAppend->setShortcut(QKeySequence(Qt::Key_Insert));
    pmCopy->setShortcut(QKeySequence(Qt::Key_F3));
    pmEdit->setShortcut(QKeySequence(Qt::Key_Return));
    for (QAction *a : {pmAppend, pmCopy, pmEdit}) {
        // WidgetShortcut limits Insert, F3 and Enter to the moments when the grid has the focus,
        // so Enter in a quick search field still starts a search. A shortcut of this kind belongs
        // to the widgets that hold the action, hence the addAction call on the grid itself.
        a->setShortcutContext(Qt::WidgetShortcut);
        rdgData->addAction(a);
    }
    connect(rdgData, &QTableView::doubleClicked, this, [this] { sbEditClick(); });
    connect(N22, &QAction::triggered, this, [this] { N22Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    rdgData->setContextMenuPolicy(Qt::CustomContextMenu);
    // In a scroll area the position comes in viewport coordinates, so the viewport and not the
    // grid must translate it; the header's height would otherwise shift the menu.
    connect(rdgData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmMain->popup(rdgData->viewport()->mapToGlobal(pos)); });
}

// Hides what the user may not do, in the toolbar and the context menu alike. Without the program's
// data module a default-made UserSettings decides.
void TfrmListdata::ApplyRights()
{
    const UserSettings s = Dm ? Dm->UserSettings : UserSettings();
    if (!Rights::Of(s).Administrator()) {
        tbToExcel->hide();
        nnToExcel->setVisible(false);
    }
    if (s.WRITEOK != 1) {
        for (QToolButton *b : {sbAppend, sbCopy})
            b->hide();
        pmAppend->setVisible(false);
        pmCopy->setVisible(false);
    }
    if (s.DELETEOK != 1) {
        sbDelete->hide();
        pmDelete->setVisible(false);
    }
    // The dataset gets the same two flags, since rows are also added or changed from places other
    // than these buttons, such as an incoming call or a kept draft.
    SetAllowedUpdateKinds(*fqrData, s.WRITEOK, s.DELETEOK);
}

void TfrmListdata::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window is shown again each time it comes back from hiding or minimising; the settings and
    // the first load belong to the first time alone.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Prepares the first view: settings and pane sizes, then column layout and captions, then the
// saved order, then the load. LoadSortOrder must come before LoadList, which is given no order and
// takes SavedOrder as it stands.
void TfrmListdata::FormShow()
{
    if (!Dm)
        return;
    UserSettings &s = Dm->UserSettings;
    if (window()->width() <= 1024)
        pnManinfo->hide();
    LoadListSettings(s);
    ShowStartCountTab();

    // Sizes from the settings file never push the grid or the memo out of the window.
    const int total = std::max(RxSplitter1->height(), kMinPaneSize * 2);
    // With a height of 600 and a saved 700 the lower pane gets 500 and the grid keeps 100. The
    // total is never taken below 200, so the upper bound of the clamp cannot fall under its lower
    // one.
    const int bottom = std::clamp(s.list_pnbottom_height, 0, total - kMinPaneSize);
    RxSplitter1->setSizes({total - bottom, bottom});
    const QList<int> widths = RxSplitter2->sizes();
    const int across = std::max(RxSplitter2->width(), kMinPaneSize * 3);
    // The contact's details get at least 240 but no more than a third of the width, or nothing
    // when hidden. With 900 across and a present 200 they get 240; a saved photo width of 800 is
    // then cut to 560, which leaves 100 for the memo.
    const int info = pnManinfo->isVisible() ? std::min(std::max(widths.value(0), 240), across / 3) : 0;
    const int photo = std::clamp(s.list_photo_width, 0, across - info - kMinPaneSize);
    RxSplitter2->setSizes({info, across - info - photo, photo});
    // 1 opens the payments and 2 the calls; any other saved value opens the memo.
    pcMemo->setCurrentWidget(s.list_pc_mode == 1 ? tsCash : s.list_pc_mode == 2 ? tsCti : tsMemo);

    RestoreLayout();
    SetFixedColumns(s.list_fixed_col);
    ClearQuickSearch();
    ApplyGridFont(rdgData);
    ApplyGridFont(rdgCash);
    ApplyGridFont(rdgCti);
    SetGridFieldCaptions(*dsData, QString(), s);
    LoadSortOrder();
    LoadList(std::nullopt, std::nullopt);
    SetSortMarks(SortColumn, SortDescending);
    SetSearchLabels();
    rdgData->setFocus();
    // A contact kept at the last end of the program, once the list is up.
    QTimer::singleShot(0, this, [this] { OfferDrafts(); });
}

// Offers the contacts that could not be saved, until one is accepted. A refused one is deleted and
// the next is asked about; an accepted one is put in the editor and the round ends there, leaving
// the others for a later call.
void TfrmListdata::OfferDrafts()
{
    if (!Dm)
        return;
    // A list the server did not give cannot tell a stored contact from one deleted: the kept
    // contacts wait for the read that comes once the connection is back.
    if (!loadAgain_->ShowsOrRunsLater([this] { OfferDrafts(); }))
        return;
    for (const WorkDraft &d : workdraft::Waiting(QStringLiteral("contact"), Dm->UserSettings.user_id)) {
        const QJsonObject values = d.fields.value(QStringLiteral("values")).toObject();
        const QString oid = d.fields.value(QStringLiteral("oid")).toString();
        const bool take = AskYesNo(
            U("저장하지 못하고 보관한 고객 자료가 있습니다 (%1 보관).\n%2 %3\n\n이 자료를 불러오시겠습니까?\n[아니요] 보관한 자료를 지웁니다.")
                .arg(d.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")), d.title,
                     values.value(QStringLiteral("HPHONE")).toString()),
            this, U("보관한 고객 자료"));
        // No is a final answer: the kept contact is removed at once and will not be offered again.
        if (!take) {
            workdraft::Remove(d.id);
            continue;
        }
        // The list shown holds only some contacts (a start limit, a search): the stored one is
        // looked for on the server and shown, so that it is changed, never entered twice.
        const auto where = loadAgain_->FindDraftRow(
            oid, [&] { LoadList(SqlCondition(QStringLiteral(" ( OID = ? ) "), {oid}), std::nullopt); },
            [this] { OfferDrafts(); });
        // The look-up could not be made yet. The second function passed to it calls OfferDrafts
        // again later, and the draft stays waiting until then, so the user will be asked about it
        // anew.
        if (where == ReadAgainWhenBack::DraftRow::NotYet)
            return;
        const bool found = where == ReadAgainWhenBack::DraftRow::Found;
        // Taken, it is typed work of the editor again, to be saved there; kept until then.
        WorkDraft taken = d;
        // The loop's draft is constant, so a copy is marked; its id is what the editor takes over.
        workdraft::MarkTaken(taken);
        if (found) {
            OpenEditorOnList(this, [this, values, id = taken.id](TfrmEditdata &editor) {
                // The row has to be in edit state before values are put into it. When the dataset
                // refuses, the function returns false before the editor has taken the draft's id.
                if (!fqrData->Edit())
                    return false;
                // The id goes over before the values, and the controls are read again last, since
                // they must show the values just put into the row.
                editor.TakeDraftId(id);
                workdraft::PutRowValues(*fqrData, values, true);
                editor.ReloadControls();
                return true;
            });
        } else {
            // A new contact, or one deleted meanwhile: entered as new. One whose save's answer
            // was lost keeps its key and is looked for at its save (the list may not show it).
            const bool maybeStored = d.fields.value(QStringLiteral("maybeStored")).toBool();
            OpenEditorToAdd(this, [this, values, maybeStored, id = taken.id](TfrmEditdata &editor) {
                if (!fqrData->IsActive() || !fqrData->Append())
                    return false;
                editor.TakeDraftId(id);
                workdraft::PutRowValues(*fqrData, values, maybeStored);
                if (maybeStored)
                    fqrData->TakeInsertAsMaybeStored();
                editor.ReloadControls();
                return true;
            });
        }
        workdraft::RemoveTaken(taken);
        return;
    }
}

// Writes the start limit on its tab and selects that tab. The caption is more than a label:
// LoadListWith takes the limit from it, so a setting of 500 limits the list because the tab reads
// "500". The blocked signals keep the selection from starting a load of its own.
void TfrmListdata::ShowStartCountTab()
{
    const QString setting = Dm ? Dm->UserSettings.list_starting_maxlist : QString();
    const std::optional<int> limit = StartLimit(setting);
    const QSignalBlocker block(tsIndex);
    // Tab 0 reads "전체자료" already: without a limit the start tab says what it loads in
    // words of its own, so that no two tabs read alike.
    tsIndex->setTabText(kIndexTabStart, limit ? QString::number(*limit) : StartListWord());
    tsIndex->setCurrentIndex(kIndexTabStart);
}

// Moves the tab without tsIndexChange running, which would clear the quick search and load the
// list a second time.
void TfrmListdata::SelectTabSilently(int tab)
{
    const QSignalBlocker block(tsIndex);
    tsIndex->setCurrentIndex(tab);
}

// A missing condition or order means "as before": SavedWhere and SavedOrder are used again. An
// empty condition, on the other hand, removes the saved one and shows all rows.
void TfrmListdata::LoadList(const std::optional<SqlCondition> &where, const std::optional<QString> &order)
{
    LoadListWith(where, order, std::nullopt, QString());
}

// Does the loading for all searches, tabs and sorts. seek names a search key that narrows the
// candidates, and tabColumn says that the condition is an index tab's range, which may be read by
// pages. Both are remembered with the condition, so a later sort of the same rows reads them the
// same way.
void TfrmListdata::LoadListWith(const std::optional<SqlCondition> &where, const std::optional<QString> &order,
                                const std::optional<ContactSeekKey> &seek, const QString &tabColumn)
{
    // A server that is gone would leave an empty list, read as "nobody by that name": the
    // list stays as it was, the user is told, and the load runs again once the server is back.
    const auto loadAgain = [this, where, order, seek, tabColumn] { LoadListWith(where, order, seek, tabColumn); };
    if (Dm && Dm->IsDatabaseConnected()
        && !Dm->ConnectionAnswers(U("목록을 읽지 못했습니다. 목록은 그대로 두고, 다시 연결되면 새로 읽습니다."))) {
        loadAgain_->Keep(loadAgain);
        return;
    }
    // This load replaces any that still waits for the server. Left in place, the older one would
    // later overwrite the list asked for now.
    loadAgain_->Drop();
    // The number lets a search that is still waiting below see that a newer load has come in the
    // meantime.
    const quint64 load = ++loadTicket_;
    // What a search that is stopped leaves as it was.
    const int tabBefore = tsIndex->currentIndex();
    const SqlCondition whereBefore = SavedWhere;
    const std::optional<ContactSeekKey> seekBefore = savedSeek_;
    const QString tabColumnBefore = savedTabColumn_;
    const QString orderBefore = SavedOrder;
    const ContactListQuery queryBefore = lastQuery_;
    // A load with a condition of its own belongs to no tab, so the blank one is selected. This
    // must happen before the limit is read below: the limit counts only while the start tab is
    // current, so a search covers the whole table.
    if (where)
        SelectTabSilently(kIndexTabBlank);
    // Override cursors are stacked by Qt, so each one set here needs its own restore on every way
    // out. Without a QApplication there is no cursor to set.
    const bool waitCursor = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);

    ContactListQuery q;
    if (tsIndex->currentIndex() == kIndexTabStart && tsIndex->tabText(kIndexTabStart) != AllRowsWord())
        q.limit = StartLimit(tsIndex->tabText(kIndexTabStart));
    q.selectLine = q.limit ? QStringLiteral("SELECT FIRST %1 * ").arg(*q.limit) : QStringLiteral("SELECT * ");
    q.fromLine = QStringLiteral("FROM ADDR ");
    if (where) {
        // The seek key and the tab column describe this one condition. With an empty condition
        // they go too, so that they cannot act on rows they were not made for.
        SavedWhere = where->IsEmpty() ? SqlCondition() : *where;
        savedSeek_ = SavedWhere.IsEmpty() ? std::nullopt : seek;
        savedTabColumn_ = SavedWhere.IsEmpty() ? QString() : tabColumn;
    }
    if (!SavedWhere.IsEmpty()) {
        q.whereLine = QStringLiteral("WHERE %1 ").arg(SavedWhere.where);
        q.values = SavedWhere.values;
    }
    // On a database whose search keys are not there yet (an upgrade that failed) the plain
    // condition alone finds the rows.
    if (savedSeek_ && !q.whereLine.isEmpty() && Dm && ContactSeekKeysReady(Dm->fdbAddr)) {
        // The candidates come from the key's index; the condition still decides.
        q.selectLine = q.limit ? QStringLiteral("SELECT FIRST %1 ADDR.* ").arg(*q.limit) : QStringLiteral("SELECT ADDR.* ");
        // ADDR.* keeps the join's own ADDROID out of the columns. DISTINCT is needed because a
        // contact can have several keys with the same beginning, which would list it more than
        // once.
        q.joinLine = QStringLiteral("JOIN (SELECT DISTINCT ADDROID FROM ADDRSEEK WHERE KIND = ? AND SEEKKEY STARTING WITH ?) "
                                    "SK ON SK.ADDROID = ADDR.OID ");
        q.joinValues = {savedSeek_->kind, savedSeek_->key};
    }
    if (!order) {
        // Only when nothing has been sorted yet does the setting bring in the order by name. An
        // order passed as an empty text changes nothing and leaves the saved one in force.
        if (Dm && Dm->UserSettings.list_sort_mode == 1 && SavedOrder.isEmpty())
            SavedOrder = QStringLiteral("ORDER BY name");
    } else if (!order->isEmpty()) {
        SavedOrder = *order;
    }
    q.orderLine = SavedOrder;
    q.serverOrderLine = ServerOrderLine(SavedOrder, !q.whereLine.isEmpty());
    // Kept for the count, which must cover the same rows as the list, including after a save or a
    // delete.
    lastQuery_ = q;

    // The whole table, or an index tab, is read a page at a time as the grid shows it, in the
    // saved order (the tab's range narrows the index walk); a start limit, a search or a jump
    // give few rows, sorted by the server and read at once.
    const std::optional<SortField> sort = SortOf(SavedOrder);
    const bool paged = SavedWhere.IsEmpty() || !savedTabColumn_.isEmpty();
    bool opened = false;
    // An order that SortOf cannot read, such as one by MEMO, leads past this branch to those that
    // read all rows with one statement.
    if (!q.limit && paged && (sort || SavedOrder.trimmed().isEmpty())) {
        WindowedSelect select;
        select.where = SavedWhere.where;
        select.values = SavedWhere.values;
        if (sort)
            select.order = {*sort};
        // Every column the list sorts by has an index each way (the schema's page indexes):
        // the last page and the pages near the end are read from the end by key.
        select.bothWays = sort && HasPageIndexes(sort->field);
        // The first screen is not kept waiting for the count of a large table.
        select.countLater = true;
        opened = fqrData->OpenInstead([&] { fqrData->SetWindowedSelect(select); });
    } else if (!q.whereLine.isEmpty() && Dm && StatementScansTable(Dm->fdbAddr, q.Sql(), QStringLiteral("ADDR"))) {
        // A search no index answers (a part of an address, a memo word) reads the whole
        // table: seconds at a million contacts. It runs on the count thread while the list
        // shows what it showed, with a box that says how far it is and can stop it.
        if (waitCursor)
            QApplication::restoreOverrideCursor();
        // While the search runs elsewhere the window still answers and may even be closed. After
        // the wait no member may be touched before self is tested; the wait cursor was taken off
        // beforehand, so an early return leaves none behind.
        const QPointer<TfrmListdata> self(this);
        AwayAnswer answer = ReadAway(q.Sql(), q.AllValues());
        if (!self)
            return;
        if (load != loadTicket_)
            return; // another load came meanwhile and is the one shown
        if (!answer.ok) {
            // A search that failed or was stopped has not touched the grid, so tab, condition,
            // key, order and query go back together. Were one forgotten, the next sort or count
            // would work on other rows than those shown.
            SelectTabSilently(tabBefore);
            SavedWhere = whereBefore;
            savedSeek_ = seekBefore;
            savedTabColumn_ = tabColumnBefore;
            SavedOrder = orderBefore;
            lastQuery_ = queryBefore;
            // A search the user stopped needs no message. A real error is reported, and after a
            // lost connection the same load is kept for later.
            if (!answer.stopped) {
                ReportDatabaseError(answer.error);
                if (Dm && Dm->IsConnectionLost())
                    loadAgain_->Keep(loadAgain);
            }
            return;
        }
        if (waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        fqrData->Close();
        fqrData->SetSelectSql(q.Sql(), q.AllValues());
        // The rows are already here, so the dataset is filled from them instead of running the
        // slow statement again.
        opened = fqrData->OpenWith(answer.record, answer.rows);
    } else {
        opened = fqrData->OpenInstead([&] { fqrData->SetSelectSql(q.Sql(), q.AllValues()); });
    }
    if (opened)
        fqrData->First();
    else if (Dm && Dm->IsConnectionLost())
        loadAgain_->Keep(loadAgain); // lost between the question and the read
    if (waitCursor)
        QApplication::restoreOverrideCursor();
    ShowRecordCount(true);
}

// Runs a slow statement on the count thread and waits for it behind a progress box. The result is
// ok with the rows, not ok with an error, or stopped when the user gave up or the window went
// away.
TfrmListdata::AwayAnswer TfrmListdata::ReadAway(const QString &sql, const QVariantList &values)
{
    struct State
    {
        bool finished = false;
        AwayAnswer answer;
    };
    // Shared rather than local, because the thread's answer can still arrive after this method has
    // returned from a stopped wait; the callback then writes into a state nobody reads.
    const auto state = std::make_shared<State>();
    const auto read = std::make_shared<AwayRead>();
    awayRead_ = read;
    ReadOnCountThread(Dm->fdbAddr, sql, values, ColumnsOf(Dm->fdbAddr, QStringLiteral("ADDR"))->textBlobs, read, this,
                      [state](bool ok, const QSqlRecord &record, AwayRows rows, const QSqlError &error) {
                          state->finished = true;
                          state->answer.ok = ok;
                          state->answer.record = record;
                          state->answer.rows = std::move(rows);
                          state->answer.error = error;
                      });
    const QPointer<TfrmListdata> self(this);
    const bool done = WaitForWorkAway(
        this, U("자료찾기"), [read] { return U("자료를 찾고 있습니다: %1건 찾음").arg(read->rows.load()); },
        // A window closed meanwhile waits no more.
        [state, self] { return state->finished || !self; }, [read] { StopAwayRead(read); });
    // Another search may have started during the wait and put its own reading here; only this
    // one's entry is removed.
    if (self && awayRead_ == read)
        awayRead_.reset();
    // Everything short of a finished read counts as stopped. The read is told to stop here as
    // well, since the wait may have ended without that, for example when the window closed.
    if (!done || !self || !state->finished) {
        StopAwayRead(read);
        AwayAnswer stopped;
        stopped.stopped = true;
        return stopped;
    }
    return std::move(state->answer);
}

// The form for a changed row: the dataset's own number is not relied on and the server is asked
// again.
void TfrmListdata::ShowRecordCount()
{
    ShowRecordCount(false);
}

// Takes the count from the dataset right after an open and has the server count again otherwise.
// Raising the ticket first makes any older count still on its way worthless, also when this call
// returns early.
void TfrmListdata::ShowRecordCount(bool justOpened)
{
    // The count of the whole query on the server; under a start limit the count stops at the
    // limit. A query just opened has been counted by its dataset already (the server's count
    // of a paged list, or the rows of one read at once).
    ++recountTicket_;
    recounting_ = false;
    if (justOpened && fqrData->CountPending()) {
        // Only the first page is known: the label says "at least" until the count comes in.
        ShowPendingCount(fqrData->RecordCount());
        return;
    }
    if (justOpened || !fqrData->IsActive() || !Dm) {
        ShowCount(fqrData->IsActive() ? fqrData->RecordCount() : 0);
        return;
    }
    // After a save or a delete the server counts the whole query again: a million contacts
    // take it half a second and more, so the count runs on the count thread and the label
    // keeps the last count until the new one comes in.
    const quint64 ticket = recountTicket_;
    // Marks the label as out of date, which RecordCountShown looks at when a caller needs the true
    // number.
    recounting_ = true;
    CountOnCountThread(Dm->fdbAddr, lastQuery_.CountSql(), lastQuery_.AllValues(), this,
                       [this, ticket](bool ok, int count, const QSqlError &error) {
                           if (ticket != recountTicket_)
                               return; // a newer load or count
                           recounting_ = false;
                           // After an error the label keeps the last count that was known.
                           if (!ok) {
                               ReportDatabaseError(error);
                               return;
                           }
                           ShowCount(count);
                       });
}

// Counts on the calling thread and holds it up until the server answers. On failure the error is
// reported, count is 0 and the caller should go by the false result.
bool TfrmListdata::CountHere(int &count)
{
    count = 0;
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    if (q.prepare(lastQuery_.CountSql())) {
        for (const QVariant &v : lastQuery_.AllValues())
            q.addBindValue(v);
    }
    if (q.exec() && q.next()) {
        count = q.value(0).toInt();
        return true;
    }
    ReportDatabaseError(q.lastError());
    return false;
}

// With 100 rows known the label reads "100+". RecordCountChanged is not sent, because this is a
// lower bound and not a count.
void TfrmListdata::ShowPendingCount(int known)
{
    recordCount_ = known;
    if (frmAddrmain && frmAddrmain->labTotalcount)
        frmAddrmain->labTotalcount->setText(QStringLiteral(" %1+ ").arg(known) + U("건"));
}

// For callers that need the exact number, such as before a question that names it. It finishes a
// count that is still open and may therefore take time; when the count fails, the last known
// number is returned.
int TfrmListdata::RecordCountShown()
{
    if (fqrData->CountPending())
        fqrData->WaitForCount(); // the count comes in through CountArrived
    // Raising the ticket first lets the count thread's late answer be dropped, so it cannot
    // replace the number found here.
    if (recounting_ && Dm) {
        // A caller that needs the count now does not wait for the count thread.
        ++recountTicket_;
        recounting_ = false;
        int count = 0;
        if (CountHere(count))
            ShowCount(count);
    }
    return recordCount_;
}

void TfrmListdata::ShowCount(int count)
{
    recordCount_ = count;
    if (frmAddrmain && frmAddrmain->labTotalcount)
        frmAddrmain->labTotalcount->setText(QStringLiteral(" %1 ").arg(count) + U("건"));
    Q_EMIT RecordCountChanged(count);
}

QuickSearchFields TfrmListdata::ReadQuickSearch() const
{
    QuickSearchFields f;
    f.name = edName->text();
    f.namecode = edNamecode->text();
    f.user = cbUser->currentText();
    f.concern1 = cbConcern1->currentText();
    f.concern2 = cbConcern2->currentText();
    f.tel = edTel->text();
    f.seekstr = edSeekstr->text();
    return f;
}

// Builds the condition and the seek key from the same fields, so that they always describe one
// search. A condition is always passed on, even an empty one, and so the list leaves the start tab
// and its limit.
void TfrmListdata::RunQuickSearch()
{
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    const QuickSearchFields fields = ReadQuickSearch();
    LoadListWith(QuickSearchCondition(fields, autoform), std::nullopt, QuickSearchSeekKey(fields, autoform), QString());
}

// Empties the fields and the saved condition without loading, so the caller has to load. The seek
// key stays until the next condition arrives, but LoadListWith pays no heed to it while no
// condition is set.
void TfrmListdata::ClearQuickSearch()
{
    for (QLineEdit *e : {edName, edNamecode, edTel, edSeekstr})
        e->clear();
    for (QComboBox *c : {cbUser, cbConcern1, cbConcern2}) {
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QString());
        c->setCurrentIndex(0);
    }
    SavedWhere = SqlCondition();
}

// Makes the entered field the only one that counts by clearing all of them, then fills a combo
// with fresh values from the database. If nothing is found, the combo keeps the blank item that
// the clearing gave it.
void TfrmListdata::QuickSearchEntered(QObject *field)
{
    ClearQuickSearch();
    QStringList items;
    QComboBox *combo = nullptr;
    if (field == cbConcern1) {
        combo = cbConcern1;
        FillDistinctList(QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"), items, QString());
    } else if (field == cbConcern2) {
        combo = cbConcern2;
        FillListFromQuery(QStringLiteral(" SELECT DISTINCT concern2 FROM concern2 "), SqlCondition(),
                          QStringLiteral(" ORDER BY concern2"), QStringLiteral("concern2"), items, QString());
    } else if (field == cbUser) {
        combo = cbUser;
        FillDistinctList(QStringLiteral("USERINFO"), QStringLiteral("NAME"), items, QString());
    }
    if (combo && !items.isEmpty()) {
        // Filling the list changes its current item; with the signals blocked nobody mistakes that
        // for a choice by the user.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(0);
    }
}

bool TfrmListdata::eventFilter(QObject *watched, QEvent *event)
{
    QObject *field = watched;
    // Events of a combo's inner line edit are treated as the combo's, so Enter and F4 work there
    // as in the plain fields.
    if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && qobject_cast<QComboBox *>(edit->parent()))
        field = edit->parent();
    const bool quickField = field == edName || field == edNamecode || field == edTel || field == edSeekstr
                            || field == cbUser || field == cbConcern1 || field == cbConcern2;
    if (quickField) {
        // The inner line edit's own focus event is left out by the second test, so entering a
        // combo clears and fills it just once.
        if (event->type() == QEvent::FocusIn && field == watched) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus that returns from a closed drop-down list or from another window is no new
            // entry. Clearing then would wipe out the text just typed or the item just picked.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                QuickSearchEntered(field);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                RunQuickSearch();
                return true;
            }
        }
    }
    // Consumed here, because a combo would otherwise take F4 as the key that opens its drop-down
    // list.
    if ((watched == rdgData || quickField) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        sbSeekviewClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the stored sort into SavedOrder, by NAME when none is stored. The direction is set first
// because MakeOrderBy reads it; without toggling it is used as stored.
void TfrmListdata::LoadSortOrder()
{
    QString column;
    const bool descending = LoadSortSetting(column, QStringLiteral("NAME"));
    SortColumn = AddrColumnName(column);
    SortDescending = descending ? 1 : 0;
    SavedOrder = MakeOrderBy(SortColumn, false);
}

// Returns the ORDER BY text and moves the title marks, but leaves it to the caller to store the
// text in SavedOrder. The direction turns only on a second click: from NAME ascending, a click on
// NAME gives NAME DESC, and a click on TEL1 after that gives TEL1 DESC.
QString TfrmListdata::MakeOrderBy(const QString &field, bool toggle)
{
    const QString column = AddrColumnName(field);
    if (column.isEmpty())
        return QString();
    if (toggle && column == SortColumn)
        SortDescending = SortDescending ? 0 : 1;
    const QString order = QStringLiteral("ORDER BY %1").arg(column) + (SortDescending ? QStringLiteral(" DESC") : QString());
    SetSortMarks(column, SortDescending);
    SortColumn = column;
    return order;
}

// Moves the sort mark to the given column by editing the titles: "이름 [▲]" is cut to "이름" and, if
// still the sorted column, gets the new mark. With no title changed the model is not touched at
// all.
void TfrmListdata::SetSortMarks(const QString &field, bool descending)
{
    QList<DataSetModel::Column> columns = dsData->Columns();
    bool changed = false;
    for (DataSetModel::Column &c : columns) {
        const int mark = c.title.indexOf(QStringLiteral(" ["));
        QString title = mark >= 0 ? c.title.left(mark) : c.title;
        if (!field.isEmpty() && c.field == field)
            title += SortMark(descending);
        if (title != c.title) {
            c.title = title;
            changed = true;
        }
    }
    if (!changed)
        return;
    dsData->SetColumns(columns);
    // Setting the columns anew can cost the grid its current row, so it is taken from the dataset
    // again.
    SyncViewToDataSet(fqrData->RecNo());
}

void TfrmListdata::RefreshSortMarks()
{
    SetSortMarks(SortColumn, SortDescending);
}

void TfrmListdata::SetSearchLabels()
{
    static const FieldTitleTable kNoTitles;
    const FieldTitleTable &titles = Dm ? Dm->UserSettings.field_titles : kNoTitles;
    const QString suffix = QStringLiteral(" :");
    // Without a caption of the user's the column's own title stands, so the details of the
    // current contact are never shown under empty labels.
    labOffice->setText(LookupFieldTitle(titles, QStringLiteral("OFFICE"), nullptr, U("회사명"), suffix));
    labBranch->setText(LookupFieldTitle(titles, QStringLiteral("BRANCH"), nullptr, U("부서"), suffix));
    labDuty->setText(LookupFieldTitle(titles, QStringLiteral("DUTY"), nullptr, U("직책"), suffix));
    labUpmoo->setText(LookupFieldTitle(titles, QStringLiteral("UPMOO"), nullptr, U("담당업무"), suffix));
    labGroupname->setText(LookupFieldTitle(titles, QStringLiteral("CONCERN1"), nullptr, U("관계"), suffix));
    labDdname->setText(LookupFieldTitle(titles, QStringLiteral("DDNAME"), nullptr, U("담당"), suffix));
    labSeekstr->setText(LookupFieldTitle(titles, QStringLiteral("SEEKSTR"), nullptr, U("검색어"), suffix));
}

// Gives the field at a place on the screen, counted from 0. The index tabs ask for place 1, so
// they search by whatever column the user has dragged to second place, in the designed layout
// NAME. A place that does not exist gives an empty field.
QString TfrmListdata::VisualColumnField(int position) const
{
    const int logical = rdgData->horizontalHeader()->logicalIndex(position);
    return dsData->Columns().value(logical).field;
}

void TfrmListdata::tsIndexChange(int tab)
{
    // The blank tab is the resting place after a search and loads nothing.
    if (tab == kIndexTabBlank || tab < 0)
        return;
    ClearQuickSearch();
    if (tab == kIndexTabStart) {
        SelectTabSilently(kIndexTabStart);
        LoadList(std::nullopt, std::nullopt);
    } else if (tab == kIndexTabAll) {
        RunQuickSearch();
    } else if (const auto condition = IndexTabCondition(tab, VisualColumnField(1))) {
        // Passing the column's name marks the condition as an index tab's range, which
        // LoadListWith then reads by pages.
        LoadListWith(*condition, std::nullopt, std::nullopt, VisualColumnField(1));
    }
    // A load with a condition has moved the selection to the blank tab, so the tab the user
    // clicked is selected again at the end.
    SelectTabSilently(tab);
}

// Sorts the rows now listed: the saved condition stays, so a search result is sorted and not
// replaced. SavedOrder must be set before the load, which is given no order of its own. Columns
// without a field name of at least three characters do not sort.
void TfrmListdata::rdgDataTitleClick(int column)
{
    const QString field = dsData->Columns().value(column).field;
    if (field.size() <= 2)
        return;
    SavedOrder = MakeOrderBy(field, true);
    LoadList(std::nullopt, std::nullopt);
    SaveSortSetting(SortColumn, SortDescending != 0);
}

void TfrmListdata::N1Click()
{
    SaveLayout();
}

void TfrmListdata::N22Click()
{
    ClearQuickSearch();
    RunQuickSearch();
}

// Picks several groups at once and lists their contacts. No choice leaves the list as it is. The
// first group's combo is filled at the end in either case, since ClearQuickSearch would empty it
// again if it came later.
void TfrmListdata::sbConcernsClick()
{
    SqlCondition condition;
    PickGroups(nullptr, QStringLiteral("CONCERNS"), QString(), nullptr, nullptr, &condition, this);
    if (!condition.IsEmpty()) {
        ClearQuickSearch();
        LoadList(condition, std::nullopt);
    }
    QStringList items;
    if (FillDistinctList(QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"), items, QString())) {
        const QSignalBlocker block(cbConcern1);
        cbConcern1->clear();
        cbConcern1->addItems(items);
    }
}

void TfrmListdata::sbSeekviewClick()
{
    // A dialog left without a search gives nothing, and both the quick fields and the list stay
    // untouched.
    if (const std::optional<DetailedSearch> search = RunDetailedSearch(this)) {
        ClearQuickSearch();
        LoadListWith(search->condition, std::nullopt, search->seek, QString());
    }
}

// Narrows the list to one contact and opens the editor on it shortly after, through timEdit.
void TfrmListdata::ShowCustomerByOid(const QString &oid)
{
    LoadList(SqlCondition(QStringLiteral(" ( OID = ? ) "), {oid}), std::nullopt);
    fqrData->First();
    // A contact deleted meanwhile leaves the list empty and opens no editor.
    if (!fqrData->IsEmpty())
        timEdit->start();
}

void TfrmListdata::ShowCustomer(const CustomerSummary &summary)
{
    ShowCustomerByOid(summary.OID);
}

// Starts a new record for a caller who was not found. The row stays unsaved in the dataset, and
// the timer then opens the editor on it. If the row cannot be added nothing else happens, and no
// number is used up.
void TfrmListdata::NewCustomerFromCall(const CurrentCallRecord &call, const CustomerSummary &summary)
{
    if (!fqrData->IsActive() || !fqrData->Append())
        return;
    ++NewCallerCounter;
    // The number is padded to four digits: 7 gives 미확인_0007, while 12345 is shown in full.
    fqrData->SetValue(QStringLiteral("NAME"), U("미확인_%1").arg(NewCallerCounter, 4, 10, QLatin1Char('0')));
    // The look-up leaves a mobile number in HPHONE and any other in TEL3 (the direct line).
    fqrData->SetValue(QStringLiteral("HPHONE"), summary.HPHONE);
    fqrData->SetValue(QStringLiteral("TEL2"), summary.TEL3);
    ShowCurrentRow();
    // Only a number of more than 6 characters is kept for linking the call to the contact. The
    // record is reset first so that nothing of an earlier caller remains in it.
    if (Dm && call.TELNO.size() > 6) {
        Dm->PendingCallerLink = PendingCallerLink();
        Dm->PendingCallerLink.TELNO = call.TELNO.trimmed();
        Dm->PendingCallerLink.OID = fqrData->AsString(QStringLiteral("OID"));
    }
    timEdit->start();
}

void TfrmListdata::RefreshList()
{
    // The settings may have renamed a column: the header follows at once.
    RefreshFieldCaptions();
    ClearQuickSearch();
    // Must come before the load, which takes the start limit from the tab's text, possibly just
    // changed in the settings.
    ShowStartCountTab();
    LoadList(std::nullopt, std::nullopt);
}

void TfrmListdata::RefreshFieldCaptions()
{
    if (Dm)
        SetGridFieldCaptions(*dsData, QString(), Dm->UserSettings);
}

// Moves the grid to the dataset's row. syncing_ keeps the selection change from moving the dataset
// in turn. The current column is kept so the grid does not jump sideways; with none yet, -1
// becomes 0.
void TfrmListdata::SyncViewToDataSet(int row)
{
    if (syncing_ || !rdgData->selectionModel())
        return;
    syncing_ = true;
    if (row >= 0 && row < dsData->rowCount()) {
        const int column = std::max(rdgData->currentIndex().column(), 0);
        rdgData->selectionModel()->setCurrentIndex(dsData->index(row, column),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    syncing_ = false;
}

// Fills the panes from the current row. With no open dataset or no row every field is emptied, so
// nothing of the last contact stays in view.
void TfrmListdata::ShowCurrentRow()
{
    const bool has = fqrData->IsActive() && fqrData->RecNo() >= 0;
    auto text = [&](const char *field) { return has ? fqrData->AsString(QLatin1String(field)) : QString(); };
    edOffice->setText(text("OFFICE"));
    edBranch->setText(text("BRANCH"));
    edDuty->setText(text("DUTY"));
    edUpmoo->setText(text("UPMOO"));
    edEmail->setText(text("EMAIL"));
    edHpage->setText(text("HPAGE"));
    dbMemo->setPlainText(text("MEMO"));
    dbConcerns->setPlainText(text("CONCERNS"));
    LoadPhotoPane();
}

void TfrmListdata::LoadPhotoPane()
{
    // The placeholder is set first, so each early return below and a picture that will not load
    // leave it standing instead of the previous contact's photo.
    imgPhoto->setPixmap(QPixmap());
    imgPhoto->setText(U("사진 없음"));
    // The sizes count only once the window has been shown, since before that they are not those of
    // the final layout. A pane under 90 pixels either way gets no picture, which saves loading the
    // file.
    if (pnPhoto->isHidden() || fqrData->GetState() != SqlDataSet::State::Browse || fqrData->RecNo() < 0
        || (shown_ && (pnBottom->height() < 90 || pnPhoto->width() < 90)) || !Dm)
        return;
    const QString file = ContactPhotoToShow(fqrData->AsString(QStringLiteral("PICTURE")));
    QPixmap picture;
    if (!file.isEmpty() && picture.load(file)) {
        imgPhoto->setPixmap(picture.scaled(pnPhoto->contentsRect().size(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
    }
}

// Collects the columns as they stand on the screen, from left to right. A hidden column reports
// size 0, so the memo is written as "MEMO:0", which ApplyGridLayout reads as no width of its own.
GridLayout TfrmListdata::CurrentGridLayout() const
{
    GridLayout layout;
    const QHeaderView *header = rdgData->horizontalHeader();
    const QList<DataSetModel::Column> &columns = dsData->Columns();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        layout.columns.push_back({columns.value(logical).field, header->sectionSize(logical)});
    }
    QWidget *focus = QApplication::focusWidget();
    // Focus outside this window is of no use to the next start, so the grid is named instead.
    layout.activeControl = focus && isAncestorOf(focus) ? focus->objectName() : rdgData->objectName();
    return layout;
}

// Puts the columns in the saved order and gives them the saved widths. Columns the layout does not
// name end up behind those it does.
void TfrmListdata::ApplyGridLayout(const GridLayout &layout)
{
    QHeaderView *header = rdgData->horizontalHeader();
    // Each move below would otherwise be reported as a drag, and the layout would be saved over
    // the file while only half restored.
    const QSignalBlocker block(header);
    const QList<DataSetModel::Column> &columns = dsData->Columns();
    // A column is never wider than the window shows.
    const int widest = std::max(std::max(rdgData->viewport()->width(), window()->width()), kMinPaneSize);
    int position = 0;
    for (const GridLayoutEntry &e : layout.columns) {
        int logical = -1;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].field == e.field) {
                logical = i;
                break;
            }
        }
        if (logical < 0)
            continue;
        // The position advances only for columns that were found. A layout of TEL1 and NAME puts
        // TEL1 at 0 and NAME at 1, and the columns not yet placed shift to the right.
        header->moveSection(header->visualIndex(logical), position++);
        if (e.width > 0 && !header->isSectionHidden(logical))
            header->resizeSection(logical, std::min(e.width, widest));
    }
    if (QWidget *active = findChild<QWidget *>(layout.activeControl); active && active != edName)
        active->setFocus();
}

QString TfrmListdata::GridLayoutFile()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\griddata.ini"));
}

void TfrmListdata::SaveLayout()
{
    SaveGridLayout(GridLayoutFile(), kGridSection, CurrentGridLayout());
}

void TfrmListdata::RestoreLayout()
{
    if (const auto layout = LoadGridLayout(GridLayoutFile(), kGridSection))
        ApplyGridLayout(*layout);
}

// ------------------------------------------------------------------ the editor on the listed rows

void TfrmListdata::sbAppendClick()
{
    // The editor would open on a row that cannot be saved.
    if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(U("새 자료를 등록할 수 없습니다.")))
        return;
    // The row is created inside the function given to the editor's opener, and false tells it that
    // there is none. The setting newdata_point decides between a row at the end and one at the
    // current place; the controls are read again once the row exists.
    OpenEditorToAdd(this, [this](TfrmEditdata &editor) {
        const bool atEnd = Dm && Dm->UserSettings.newdata_point != 0;
        if (!fqrData->IsActive() || !(atEnd ? fqrData->Append() : fqrData->Insert()))
            return false;
        editor.ReloadControls();
        return true;
    });
}

// Opens the editor on a new record that starts with the current contact's values. With an empty
// list there is nothing to copy and a plain new record is made.
void TfrmListdata::sbCopyClick()
{
    if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(U("새 자료를 등록할 수 없습니다.")))
        return;
    OpenEditorToAdd(this, [this](TfrmEditdata &editor) {
        if (!fqrData->IsActive())
            return false;
        if (fqrData->IsEmpty()) {
            if (!fqrData->Insert())
                return false;
        } else {
            // The values must be taken before Insert, which makes the new, empty row the current
            // one; read afterwards they would all be blank.
            if (Dm)
                TakeContactCopyValues(*fqrData, Dm->ContactCopyArea);
            if (!fqrData->Insert())
                return false;
            if (Dm)
                PutContactCopyValues(*fqrData, Dm->ContactCopyArea);
        }
        editor.ReloadControls();
        return true;
    });
}

// Reached by button, menu, double click and timEdit, so the test for a row also covers a list that
// has become empty by the time the timer fires.
void TfrmListdata::sbEditClick()
{
    if (!fqrData->IsActive() || fqrData->IsEmpty())
        return;
    OpenEditorOnList(this, [](TfrmEditdata &) { return true; });
}

// The first page the list reads at its first show (LoadListWith's paged read of the saved
// order), built by the list's own dataset, then its last page (the same page read the other
// way, as Ctrl+End reads it). A start limit reads the same order's first rows by the same
// index, so the same page warms it. An order by a column the list cannot page (a memo) is read
// whole and not warmed.
QList<StartRead> ContactListStartReads()
{
    // Uses the same stored sort and the same default as LoadSortOrder. The two must agree, or the
    // pages read ahead would not be the ones the list asks for.
    QString column;
    const bool descending = LoadSortSetting(column, QStringLiteral("NAME"));
    column = AddrColumnName(column);
    if (column.isEmpty())
        return {};
    const std::optional<SortField> sort =
        SortOf(QStringLiteral("ORDER BY %1").arg(column) + (descending ? QStringLiteral(" DESC") : QString()));
    if (!sort)
        return {};
    QList<StartRead> reads;
    for (const bool end : {false, true}) {
        // Made without a connection, because this dataset only has to word the statement; it is
        // never opened.
        const std::unique_ptr<SqlDataSet> list = CreateContactDataSet(QSqlDatabase(), QSqlDatabase());
        WindowedSelect select;
        // The second round turns the direction round: for NAME ascending the first statement reads
        // upwards and the second downwards, which gives the last page.
        select.order = {SortField{sort->field, sort->descending != end}};
        select.countLater = true;
        list->SetWindowedSelect(select);
        reads.append(StartRead{list->FirstPageSql(), {}});
    }
    return reads;
}

// Makes the contact list and its helpers known to the rest of the program, which then opens them
// by key and needs no knowledge of these classes.
void RegisterContactBook()
{
    RegisterStartRead(QStringLiteral("contacts"), ContactListStartReads);
    RegisterListWindow(listwindow::kContactList, [](QWidget *pnView) -> QWidget * {
        auto *list = new TfrmListdata(pnView);
        // Closing the window deletes it, and the destructor is what saves the pane sizes and takes
        // the window out of Forms.
        list->setAttribute(Qt::WA_DeleteOnClose);
        return list;
    });
    RegisterMenuDialog(QStringLiteral("nnConvert"), ShowConvitems);
    RegisterContactEditorOpener(OpenEditorOnContact);
    RegisterCustomerStatistics();
    RegisterPostalLookup(ShowZipLookup);
    RegisterPicturePage();
}
