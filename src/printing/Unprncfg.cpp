/*
 * Lets the user edit the print layout in a tabbed dialog and saves it when the values pass the
 * checks. The constructor builds the controls, then fills them from layout_, the dialog's working
 * copy. Saving reads the controls into a second copy, checks it, and only then replaces layout_
 * and writes it out. Controls are kept in arrays indexed by layout entry: entry 0 holds the
 * contact list and general settings, entries 1 to 3 the label pages. Building, filling and reading
 * must therefore agree on the entry numbers and on the order of fields within an entry.
 */
#include "printing/Unprncfg.h"

#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The 'g' format drops trailing zeros, so 10.0 shows as "10" and 12.5 as "12.5", which suits the
// four-character fields.
QString Number(double v) { return QString::number(v, 'g', 6); }

// Smallest and largest size, by layout entry and then by slider: address, office, branch, duty,
// name. Entry 0 has no sliders, so its row is empty and the index needs no shift. A slider holds
// its value within its range: a stored address size of 14 in entry 1 shows as 11 and is read back
// as 11.
const int kFontRanges[3][5][2] = {
    {},
    {{9, 11}, {5, 10}, {5, 10}, {5, 10}, {7, 11}},
    {{7, 12}, {7, 12}, {6, 11}, {6, 11}, {10, 15}},
};
} // namespace

TfrmPrnCfg::TfrmPrnCfg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrnCfg"));
    setWindowTitle(U("프린트 용지 여백설정"));
    auto *root = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    root->addWidget(pcMain);

    auto edit = [this](QWidget *page, const QString &name, int max) {
        auto *e = new QLineEdit(page);
        e->setObjectName(name);
        e->setMaxLength(max);
        e->setMaximumWidth(60);
        InstallEnterMovesFocus(this, {e});
        return e;
    };
    auto fontCombo = [](QWidget *page, const QString &name) {
        auto *c = new QComboBox(page);
        c->setObjectName(name);
        // Editable, so a face outside the list can be typed, and setCurrentText can show a stored
        // one; a fixed list would ignore a name it does not hold.
        c->setEditable(true);
        for (const char *f : {"굴림체", "바탕체", "궁서체", "돋움체"})
            c->addItem(U(f));
        return c;
    };
    // Adds the four margin fields from the given row on. Their order (top, left, right, bottom) is
    // repeated in the margins arrays of FillControls and ReadControls; a change in one place alone
    // would swap margins.
    auto marginRows = [&](QWidget *page, QGridLayout *g, int entry, int row) {
        const char *caps[] = {"위", "왼쪽", "오른쪽", "아래"};
        const char *names[] = {"edTop%1", "edLeft%1", "edRight%1", "edBottom%1"};
        for (int i = 0; i < 4; ++i) {
            g->addWidget(new QLabel(U(caps[i]), page), row + i, 0);
            edMargins[size_t(entry)][size_t(i)] = edit(page, QString::fromLatin1(names[i]).arg(entry), 4);
            g->addWidget(edMargins[size_t(entry)][size_t(i)], row + i, 1);
            g->addWidget(new QLabel(QStringLiteral("MM"), page), row + i, 2);
        }
    };

    // "기본 환경"
    {
        auto *page = new QWidget(pcMain);
        auto *g = new QGridLayout(page);
        g->addWidget(new QLabel(U("주소록 리스트"), page), 0, 0, 1, 3);
        marginRows(page, g, 0, 1);
        g->addWidget(new QLabel(U("글씨체"), page), 5, 0);
        cbFont0 = fontCombo(page, QStringLiteral("cbFont0"));
        // The same combo box under its index, so that the loops over entries 0 to 3 need no
        // special case for the font.
        cbFont[0] = cbFont0;
        g->addWidget(cbFont0, 5, 1, 1, 2);
        g->addWidget(new QLabel(U("출력물 하단 문자열"), page), 6, 0);
        edPrnbottom = new QLineEdit(page);
        edPrnbottom->setObjectName(QStringLiteral("edPrnbottom"));
        edPrnbottom->setMaxLength(80);
        g->addWidget(edPrnbottom, 6, 1, 1, 3);
        pcMain->addTab(page, U("기본 환경"));
    }
    // "소 봉투여백", "대 봉투여백", "택배 여백"
    const char *labelPages[] = {nullptr, "소 봉투여백", "대 봉투여백", "택배 여백"};
    // Entries without hints have null pointers here, and the test of hints[entry][0] below leaves
    // their labels out.
    const char *hints[][2] = {{}, {"3*9 이면  113", "3*8 이면  128"}, {"2*8 이면  128", "2*7 이면  142"}, {}};
    const char *sliderNames[3][5] = {{},
                                     {"tbFontsize_addrs", "tbFontsize_offices", "tbFontsize_branchs",
                                      "tbFontsize_dutys", "tbFontsize_names"},
                                     {"tbFontsize_addrl", "tbFontsize_officel", "tbFontsize_branchl",
                                      "tbFontsize_dutyl", "tbFontsize_namel"}};
    for (int entry = 1; entry <= 3; ++entry) {
        auto *page = new QWidget(pcMain);
        auto *g = new QGridLayout(page);
        marginRows(page, g, entry, 0);
        g->addWidget(new QLabel(U("라벨높이"), page), 4, 0);
        edHeight[size_t(entry)] = edit(page, QStringLiteral("edHeight%1").arg(entry), 4);
        g->addWidget(edHeight[size_t(entry)], 4, 1);
        g->addWidget(new QLabel(U("(단위:Pixel)"), page), 4, 2);
        if (hints[entry][0]) {
            g->addWidget(new QLabel(U(hints[entry][0]), page), 4, 3);
            g->addWidget(new QLabel(U(hints[entry][1]), page), 5, 3);
        }
        g->addWidget(new QLabel(U("라벨간격"), page), 5, 0);
        edSpace[size_t(entry)] = edit(page, QStringLiteral("edSpace%1").arg(entry), 4);
        g->addWidget(edSpace[size_t(entry)], 5, 1);
        g->addWidget(new QLabel(QStringLiteral("MM"), page), 5, 2);
        cbBoderline[size_t(entry)] = new QCheckBox(U("라벨 테두리 출력"), page);
        cbBoderline[size_t(entry)]->setObjectName(QStringLiteral("cbBoderline%1").arg(entry));
        g->addWidget(cbBoderline[size_t(entry)], 6, 0, 1, 2);
        cbFont[size_t(entry)] = fontCombo(page, QStringLiteral("cbFont%1").arg(entry));
        g->addWidget(new QLabel(U("글씨체"), page), 7, 0);
        g->addWidget(cbFont[size_t(entry)], 7, 1, 1, 2);
        // Entry 3 has no bold box and no sliders, so its places in cbBold and tbFontsize are not
        // filled. FillControls and ReadControls make the same test before they touch them.
        if (entry <= 2) {
            cbBold[size_t(entry)] = new QCheckBox(U("굵은 글씨"), page);
            cbBold[size_t(entry)]->setObjectName(QStringLiteral("cbBold%1").arg(entry));
            g->addWidget(cbBold[size_t(entry)], 8, 0, 1, 2);
            auto *box = new QGroupBox(U("폰트크기"), page);
            auto *bl = new QGridLayout(box);
            const char *caps[] = {"주소", "회사", "부서", "직위", "이름"};
            for (int i = 0; i < 5; ++i) {
                auto *s = new QSlider(Qt::Horizontal, box);
                s->setObjectName(QLatin1String(sliderNames[entry][i]));
                s->setRange(kFontRanges[entry][i][0], kFontRanges[entry][i][1]);
                tbFontsize[size_t(entry)][size_t(i)] = s;
                bl->addWidget(new QLabel(U(caps[i]), box), i, 0);
                bl->addWidget(s, i, 1);
            }
            // The group stands in column 4 and spans rows 0 to 8, beside the fields, so it does
            // not stretch a single row.
            g->addWidget(box, 0, 4, 9, 1);
        }
        pcMain->addTab(page, U(labelPages[entry]));
    }
    // "지원용지 규격": the sheets with their positions, numbered down each column.
    {
        auto *page = new QWidget(pcMain);
        auto *h = new QHBoxLayout(page);
        const char *titles[] = {nullptr, "소봉투 라벨 ( 3 *  9 = 27개 )", "대봉투 라벨 ( 2 * 8 = 16개 )",
                                "택배 라벨 ( 2 * 4 = 8개 )"};
        // Columns and rows of each sheet. StartFieldExit limits the typed position by
        // LabelPositions, so a changed grid has to be matched there.
        const int grid[4][2] = {{}, {3, 9}, {2, 8}, {2, 4}};
        for (int entry = 1; entry <= 3; ++entry) {
            auto *box = new QGroupBox(U(titles[entry]), page);
            auto *v = new QVBoxLayout(box);
            auto *sheet = new QGridLayout;
            const int cols = grid[entry][0], rows = grid[entry][1];
            for (int c = 0; c < cols; ++c)
                for (int r = 0; r < rows; ++r) {
                    // Counts down a column before going to the next. On the 3 * 9 sheet the third
                    // label of the second column is 1 * 9 + 2 + 1 = 12, and the last one is 2 * 9
                    // + 8 + 1 = 27.
                    const int position = c * rows + r + 1;
                    auto *b = new QToolButton(box);
                    b->setObjectName(QStringLiteral("sbSheet%1_%2").arg(entry).arg(position));
                    b->setText(QString::number(position));
                    sheet->addWidget(b, r, c);
                    // entry and position are captured by value, because the loop variables are
                    // gone by the time a button is clicked.
                    connect(b, &QToolButton::clicked, this, [this, entry, position] { SketchClick(entry, position); });
                }
            v->addLayout(sheet);
            auto *start = new QHBoxLayout;
            start->addWidget(new QLabel(U("시작위치"), box));
            edStart[size_t(entry)] = edit(box, QStringLiteral("edStart%1").arg(entry), 2);
            connect(edStart[size_t(entry)], &QLineEdit::editingFinished, this, [this, entry] { StartFieldExit(entry); });
            start->addWidget(edStart[size_t(entry)]);
            start->addWidget(new QLabel(U("부터 출력함"), box));
            v->addLayout(start);
            h->addWidget(box);
        }
        pcMain->addTab(page, U("지원용지 규격"));
    }
    // "기타 설정"
    {
        auto *page = new QWidget(pcMain);
        auto *v = new QVBoxLayout(page);
        auto *box = new QGroupBox(U("이름 및 우편번호 위치"), page);
        auto *bl = new QGridLayout(box);
        rgZipcode = new QButtonGroup(this);
        const char *names[] = {"rbZipcode", "rbMan", "rbOffice", "rbOffice2", "rbAddr"};
        const char *caps[] = {"우편번호 왼쪽상단", "받는사람 왼쪽상단", "업체명 왼쪽상단",
                              "업체명 왼쪽상단(담당자 생략)", "주소 왼쪽상단"};
        for (int i = 0; i < 5; ++i) {
            auto *rb = new QRadioButton(U(caps[i]), box);
            rb->setObjectName(QLatin1String(names[i]));
            // The button's id is the number stored as zipcode_position, so reordering these names
            // and captions would change the meaning of saved settings.
            rgZipcode->addButton(rb, i);
            bl->addWidget(rb, i, 0);
        }
        edJonching_office = edit(box, QStringLiteral("edJonching_office"), 4);
        // Row 2 puts the field beside the third radio button, rbOffice.
        bl->addWidget(edJonching_office, 2, 1);
        v->addWidget(box);
        cbNamespace = new QCheckBox(U("이름에서 성과 이름을 공백으로 띄웁니다."), page);
        cbNamespace->setObjectName(QStringLiteral("cbNamespace"));
        cbNo_officeinfo = new QCheckBox(U("업체정보는 출력에서 제외합니다."), page);
        cbNo_officeinfo->setObjectName(QStringLiteral("cbNo_officeinfo"));
        v->addWidget(cbNamespace);
        v->addWidget(cbNo_officeinfo);
        v->addStretch();
        pcMain->addTab(page, U("기타 설정"));
    }

    auto *buttons = new QHBoxLayout;
    sbDefault0 = new QToolButton(this);
    sbDefault0->setText(U("기본값 읽기"));
    bcmdSave = new QPushButton(U("저장"), this);
    bcmdClose = new QPushButton(U("닫기"), this);
    // Push buttons in a dialog are auto-default, so Enter in a field could press one of them; here
    // Enter is meant for moving on between the fields.
    for (QPushButton *b : {bcmdSave, bcmdClose})
        b->setAutoDefault(false);
    buttons->addWidget(sbDefault0);
    buttons->addStretch();
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdClose);
    root->addLayout(buttons);
    connect(sbDefault0, &QToolButton::clicked, this, [this] { sbDefault0Click(); });
    connect(bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because filling the controls needs all pages to exist.
    FormShow();
}

// Starts over from the loaded layout and overwrites whatever the controls show.
void TfrmPrnCfg::FormShow()
{
    layout_ = LoadedPrintLayout();
    FillControls();
}

// Begins with a fresh PrintLayout, so no value of the previous layout_ is carried over. This
// method itself saves nothing; the values stay in the dialog until the save button is used. Entry
// 4, which has no controls, is replaced as well and goes along with a later save.
void TfrmPrnCfg::sbDefault0Click()
{
    layout_ = PrintLayout();
    LoadPrintLayout(layout_, false);
    FillControls();
}

// Copies layout_ into the controls and is the counterpart of ReadControls: a new setting needs a
// line in both, or it is shown without being saved or the other way round.
void TfrmPrnCfg::FillControls()
{
    for (int entry = 0; entry <= 3; ++entry) {
        const PrintLayoutEntry &e = layout_[size_t(entry)];
        const double margins[] = {e.pg_top, e.pg_left, e.pg_right, e.pg_bottom};
        for (int i = 0; i < 4; ++i)
            edMargins[size_t(entry)][size_t(i)]->setText(Number(margins[i]));
        cbFont[size_t(entry)]->setCurrentText(e.lab_font_name);
        if (entry == 0)
            continue;
        edHeight[size_t(entry)]->setText(Number(e.lab_height));
        edSpace[size_t(entry)]->setText(Number(e.lab_space));
        cbBoderline[size_t(entry)]->setChecked(e.lab_box);
        // skip_labels holds the position to start from, counted from 1, and not the number of
        // labels left out: 1 means the first label of the sheet.
        edStart[size_t(entry)]->setText(QString::number(e.skip_labels));
        if (entry <= 2) {
            cbBold[size_t(entry)]->setChecked(e.font_bold);
            const int sizes[] = {e.font_size_addr, e.font_size_office, e.font_size_branch, e.font_size_duty,
                                 e.font_size_name};
            for (int i = 0; i < 5; ++i)
                tbFontsize[size_t(entry)][size_t(i)]->setValue(sizes[i]);
        }
    }
    const PrintLayoutEntry &g = layout_[0];
    edPrnbottom->setText(g.prn_bottom_txt);
    // button() returns null for an unknown id, so a stored value outside 0 to 4 is brought into
    // range first; 7 would select the last button.
    rgZipcode->button(std::clamp(g.zipcode_position, 0, 4))->setChecked(true);
    edJonching_office->setText(g.jonching_office);
    cbNamespace->setChecked(g.name_space);
    cbNo_officeinfo->setChecked(g.no_officeinfo);
}

// Writes into layout while it reads, so after a false return the layout may be half changed;
// callers should pass a copy. It stops at the first problem and puts the message for the user in
// error.
bool TfrmPrnCfg::ReadControls(PrintLayout &layout, QString &error) const
{
    auto number = [&](QLineEdit *e, double &out) {
        bool ok = false;
        const double v = e->text().trimmed().toDouble(&ok);
        if (!ok) {
            error = U("숫자로 입력해 주세요.");
            return false;
        }
        out = v;
        return true;
    };
    for (int entry = 0; entry <= 3; ++entry) {
        PrintLayoutEntry &e = layout[size_t(entry)];
        double *margins[] = {&e.pg_top, &e.pg_left, &e.pg_right, &e.pg_bottom};
        for (int i = 0; i < 4; ++i)
            if (!number(edMargins[size_t(entry)][size_t(i)], *margins[i]))
                return false;
        e.lab_font_name = cbFont[size_t(entry)]->currentText().trimmed();
        if (entry == 0)
            continue;
        if (!number(edHeight[size_t(entry)], e.lab_height) || !number(edSpace[size_t(entry)], e.lab_space))
            return false;
        e.lab_box = cbBoderline[size_t(entry)]->isChecked();
        bool ok = false;
        // Text that is no whole number is refused here. StartFieldExit leaves such text in the
        // field, so it can still be there on saving.
        e.skip_labels = edStart[size_t(entry)]->text().trimmed().toInt(&ok);
        if (!ok) {
            error = U("시작위치는 1 에서 %1 사이로 입력해 주세요.").arg(LabelPositions(entry));
            return false;
        }
        if (entry <= 2) {
            e.font_bold = cbBold[size_t(entry)]->isChecked();
            int *sizes[] = {&e.font_size_addr, &e.font_size_office, &e.font_size_branch, &e.font_size_duty,
                            &e.font_size_name};
            // The pointers in sizes follow the slider order of kFontRanges, so a size goes back to
            // the field it came from.
            for (int i = 0; i < 5; ++i)
                *sizes[i] = tbFontsize[size_t(entry)][size_t(i)]->value();
        }
    }
    PrintLayoutEntry &g = layout[0];
    g.prn_bottom_txt = edPrnbottom->text();
    // checkedId is -1 when no button is checked, which becomes position 0.
    g.zipcode_position = std::max(rgZipcode->checkedId(), 0);
    g.jonching_office = edJonching_office->text();
    g.name_space = cbNamespace->isChecked();
    g.no_officeinfo = cbNo_officeinfo->isChecked();
    // The checks run after all fields have been read, so they see complete entries. An empty text
    // means that the entry is accepted, and the first message ends the loop.
    for (int entry = 0; entry <= 3; ++entry) {
        error = CheckPrintLayoutEntry(layout[size_t(entry)], entry);
        if (!error.isEmpty())
            return false;
    }
    return true;
}

// Returns true when the layout was handed over for saving and the dialog accepted. After a refusal
// the dialog stays open with the user's input, and layout_ is unchanged.
bool TfrmPrnCfg::bcmdSaveClick()
{
    PrintLayout layout = layout_; // entry 4 and the unedited fields go back as loaded
    QString error;
    if (!ReadControls(layout, error)) {
        ShowMessage(error, this);
        return false;
    }
    layout_ = layout;
    SavePrintLayout(layout_, true);
    accept();
    return true;
}

// Runs when editing of the start field ends and pulls the number into the sheet. With 8 positions,
// 12 becomes 8 and 0 becomes 1. Setting the text from code does not emit editingFinished, so this
// does not call itself again.
void TfrmPrnCfg::StartFieldExit(int entry)
{
    QLineEdit *e = edStart[size_t(entry)];
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        return; // refused on save, with a message
    e->setText(QString::number(std::clamp(v, 1, LabelPositions(entry))));
}

// Needs no clamping, since the position comes from a button of that sheet. Only the field changes;
// layout_ takes the value on saving.
void TfrmPrnCfg::SketchClick(int entry, int position)
{
    edStart[size_t(entry)]->setText(QString::number(position));
}
