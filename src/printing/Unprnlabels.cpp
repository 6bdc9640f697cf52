#include "printing/Unprnlabels.h"

#include "core/text/Unfixedtext.h"
#include "core/text/Untext.h"

#include <algorithm>
#include <cmath>

using report::Band;

namespace {
const QColor kLabelBorder(228, 220, 188);
// A long address shrinks no further than this (points): an address of three lines still
// reads at it on a small label.
constexpr double kSmallestAddressPoints = 6.5;

// Whether a text prints nothing (only blanks), without making its trimmed copy.
bool Blank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The address kind of a contact: 1 home, 2 office, 0 none (no label).
int AddressKind(const ContactRow &row)
{
    const QString p = row["PRN_ADR"].trimmed();
    if (p.startsWith(U("집")))
        return 1;
    if (p.startsWith(U("직")))
        return 2;
    return 0;
}

void Border(Band &b, LabelSheet sheet, bool on)
{
    if (!on)
        return;
    const double w = b.Width(), h = b.Height();
    if (sheet == LabelSheet::Small)
        b.Box(QRectF(1, 1, w - 8, h - 8), kLabelBorder);
    else
        b.Box(QRectF(1, 1, w - 2, h - 6), sheet == LabelSheet::Large ? kLabelBorder : QColor(Qt::black));
}
// The border's right and bottom edges in the band (also where no border is drawn).
QPointF BorderCorner(const Band &b, LabelSheet sheet)
{
    if (sheet == LabelSheet::Small)
        return {b.Width() - 7, b.Height() - 7};
    return {b.Width() - 1, b.Height() - 5};
}

// The room of a text placed at `corner`: a few pixels clear of the border's right edge, and
// down to the border's bottom or the first text or box of the label under the corner that
// stands in its width.
QSizeF RoomAt(const Band &b, LabelSheet sheet, QPointF corner)
{
    const QPointF edge = BorderCorner(b, sheet);
    const double right = edge.x() - 4;
    double bottom = edge.y() - 2;
    for (const report::ReportItem &item : b.Items()) {
        if (item.kind != report::ItemKind::Text && item.kind != report::ItemKind::Box)
            continue;
        if (item.rect.top() <= corner.y() + 1 || item.rect.right() <= corner.x() || item.rect.left() >= right)
            continue;
        if (item.kind == report::ItemKind::Text && Blank(item.text))
            continue;
        bottom = std::min(bottom, item.rect.top() - 1);
    }
    return {std::max(right - corner.x(), 1.0), std::max(bottom - corner.y(), 1.0)};
}

// The fitted lines of a text placed at `corner`, as the band's items from `at` on.
void PlaceLines(Band &b, size_t at, QPointF corner, double width, const report::FittedLines &fitted)
{
    const size_t before = b.Items().size();
    for (qsizetype i = 0; i < fitted.lines.size(); ++i) {
        if (fitted.lines.at(i).isEmpty())
            continue;
        b.Text(QRectF(corner.x(), corner.y() + double(i) * fitted.lineStep, width, fitted.lineStep), fitted.lines.at(i),
               fitted.font, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip);
    }
    std::vector<report::ReportItem> &items = b.Items();
    std::rotate(items.begin() + std::ptrdiff_t(at), items.begin() + std::ptrdiff_t(before), items.end());
}

// The sheet's rows are printed where they stand on the sheet, whatever the margins: the
// bottom margin (blank paper under the last row) gives way when the rows at the label
// height would not fit above it. At the defaults (15 mm, 115 px) nine small rows need
// 8 mm of the bottom margin's 15.
void FitSheetRows(report::TReport &r, int rows, double bandHeightPx)
{
    r.rowsPerColumn = rows;
    const double pageMm = report::PageSizePx(r.orientation).height() / report::MmToPx(1.0);
    const double needMm = std::max(r.marginsMm.top(), 0.0) + rows * bandHeightPx / report::MmToPx(1.0);
    if (needMm + r.marginsMm.bottom() > pageMm)
        r.marginsMm.setBottom(std::max(pageMm - needMm, 0.0));
}
} // namespace

size_t qHash(const LabelTextFits::Key &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.width, key.height, key.points, key.step);
}

const report::FittedLines &LabelTextFits::Fit(const QFont &font, const QString &text, const QSizeF &box,
                                               double designedStep)
{
    // An address that plainly fits as it stands is placed as it is: a sheet of distinct
    // addresses keeps none of them.
    if (!text.contains(QLatin1Char('\n'))) {
        const double step = report::StepOfPlainlyFittingLine(font, text, box, designedStep);
        if (step > 0) {
            plain_.font = font;
            if (plain_.lines.size() == 1)
                plain_.lines.first() = text;
            else
                plain_.lines = QStringList{text};
            plain_.lineStep = step;
            return plain_;
        }
    }
    const auto hundredths = [](double v) { return qint64(std::llround(v * 100)); };
    const Key key{text,
                  font.family(),
                  hundredths(box.width()),
                  hundredths(box.height()),
                  hundredths(font.pointSizeF()),
                  hundredths(designedStep),
                  int(font.weight()),
                  font.italic()};
    const auto hit = fits_.constFind(key);
    if (hit != fits_.constEnd())
        return *hit;
    if (fits_.size() >= 4096)
        fits_.clear();
    return *fits_.insert(key, report::FitLines(font, text, box, std::min(kSmallestAddressPoints, font.pointSizeF()), designedStep));
}

LabelSheetGeometry GeometryOf(LabelSheet sheet)
{
    switch (sheet) {
    case LabelSheet::Small: return {3, 9, kLayoutSmall, 236, kSmallLabelHeight};
    case LabelSheet::Large: return {2, 8, kLayoutLarge, 374, kLargeLabelHeight};
    case LabelSheet::Parcel: return {2, 4, kLayoutParcel, 374, kParcelLabelHeight};
    }
    return {3, 9, kLayoutSmall, 236, kSmallLabelHeight};
}

LabelSheet SheetOfMode(int mode)
{
    return mode == 3 ? LabelSheet::Large : mode == 8 ? LabelSheet::Parcel : LabelSheet::Small;
}

TAddressLabels::TAddressLabels(LabelSheet sheet, ContactRows rows) : sheet_(sheet), rows_(std::move(rows))
{
    static const char *const titles[] = {"우편라벨 (소)", "우편라벨 (대)", "우편라벨 (등기/소포용)"};
    report_.title = U(titles[int(sheet)]);
    report_.columns = GeometryOf(sheet).columns;
    report_.beforePrint = [this] { BeforePrint(); };
    report_.detail = [this](int slot, double width, std::vector<Band> &out) { Label(slot, width, out); };
}

void TAddressLabels::BeforePrint()
{
    layout_ = LoadedPrintLayout();
    fits_.Clear();
    const LabelSheetGeometry g = GeometryOf(sheet_);
    const PrintLayoutEntry &e = layout_[size_t(g.entry)];
    report_.marginsMm = PageMarginsOf(e);
    report_.columnSpaceMm = e.lab_space;
    FitSheetRows(report_, g.rows, std::floor(e.lab_height));
    layoutKind_ = LabelLayoutFor(sheet_ == LabelSheet::Small ? 2 : sheet_ == LabelSheet::Large ? 3 : 8,
                                 layout_[0].zipcode_position);
    const int zp = layout_[0].zipcode_position;
    const QString face = e.lab_font_name;
    Fonts &f = fonts_;
    if (sheet_ == LabelSheet::Parcel) {
        f.postcode = report::ReportFont(face, zp == 1 || layoutKind_ == LabelLayout::Office ? 12 : 16);
        f.addr = report::ReportFont(face, 10);
        f.office = report::ReportFont(face, layoutKind_ == LabelLayout::Office ? 16 : 11);
        f.branch = report::ReportFont(face, 10);
        f.duty = report::ReportFont(face, 10);
        f.name = report::ReportFont(face, zp == 1 ? 16 : 14);
    } else {
        const bool large = sheet_ == LabelSheet::Large;
        f.postcode = report::ReportFont(face, large ? 14 : 11, e.font_bold);
        f.addr = report::ReportFont(face, e.font_size_addr, e.font_bold);
        f.office = report::ReportFont(face, e.font_size_office, e.font_bold);
        f.branch = report::ReportFont(face, e.font_size_branch, e.font_bold);
        f.duty = report::ReportFont(face, e.font_size_duty, e.font_bold);
        f.name = report::ReportFont(face, e.font_size_name, e.font_bold);
    }
    f.small = report::ReportFont(face, 10);
    f.memo = report::ReportFont(face, 8);
    slots_.clear();
    for (int i = 1; i < e.skip_labels; ++i)
        slots_.push_back({-1, 0});
    for (int i = 0; i < int(rows_.size()); ++i)
        if (const int kind = AddressKind(rows_[size_t(i)]); kind != 0)
            slots_.push_back({i, kind});
    report_.rowCount = int(slots_.size());
}

void TAddressLabels::Label(int slot, double width, std::vector<Band> &out)
{
    const LabelSheetGeometry g = GeometryOf(sheet_);
    const PrintLayoutEntry &e = layout_[size_t(g.entry)];
    const PrintLayoutEntry &general = layout_[0];
    const int zp = general.zipcode_position;
    Band &b = out.emplace_back(width, std::floor(e.lab_height));
    const int rowIndex = slots_[size_t(slot)].row;
    if (rowIndex < 0)
        return; // a blank position: nothing at all is drawn
    b.Items().reserve(16); // a parcel label's texts and boxes, grown into once
    const ContactRow &row = rows_[size_t(rowIndex)];
    Border(b, sheet_, e.lab_box);

    const bool parcel = sheet_ == LabelSheet::Parcel;
    const bool large = sheet_ == LabelSheet::Large;
    const Fonts &f = fonts_;

    const int kind = slots_[size_t(slot)].kind;
    const bool home = kind == 1;
    const bool noOffice = !parcel && general.no_officeinfo;
    const QString zip = home ? row["ZIP1"] : row["ZIP2"];
    const QString add1 = home ? row["ADD11"] : row["ADD21"];
    const QString add2 = home ? row["ADD12"] : row["ADD22"];
    const QString office = row["OFFICE"];
    const QString branch = row["BRANCH"];
    const QString name = parcel ? row["NAME"] : LabelNameText(row["NAME"]);
    const QString postcode = parcel ? zip : LabelPostcodeText(zip);

    // The honorific by address kind and layout.
    QString honorific;
    if (home) {
        honorific = row["JONCHING"];
        if (zp == 3 && layoutKind_ == LabelLayout::Office)
            honorific = general.jonching_office;
    } else if (parcel) {
        honorific = row["DUTY"] + row["JONCHING"];
        if (zp == 3)
            honorific = general.jonching_office;
    } else {
        honorific = noOffice ? QString(QLatin1Char(' ') + row["JONCHING"])
                             : QString(QLatin1Char(' ') + row["DUTY"] + QLatin1Char(' ') + row["JONCHING"]);
        if (zp == 3)
            honorific = general.jonching_office;
    }
    // Company and department: only office contacts (parcel: the company layout shows them
    // for every contact), never with no_officeinfo.
    const bool showCompany = parcel ? (layoutKind_ == LabelLayout::Office || !home) : (!home && !noOffice);
    const bool showName = zp != 3 || layoutKind_ != LabelLayout::Office;
    const bool showBranch = showCompany && showName;

    const double w = width;
    // The address is placed last, in the room the other texts of the label leave it: from
    // its designed corner to the border's right edge and down to the first text or box under
    // it. The small label prints both parts as one text; the large and parcel labels print
    // them as two lines, 18 px apart as designed while they fit.
    struct PendingAddress
    {
        double x = 0, y = 0;
        size_t at = 0; // its place among the band's items
        bool set = false;
    } address;
    auto addressLines = [&](double x, double y) { address = {x, y, b.Items().size(), true}; };
    auto placeAddress = [&] {
        if (!address.set)
            return;
        const QString text = add1 + QLatin1Char(sheet_ == LabelSheet::Small ? ' ' : '\n') + add2;
        if (Blank(text))
            return;
        const QPointF corner(address.x, address.y);
        const QSizeF room = RoomAt(b, sheet_, corner);
        PlaceLines(b, address.at, corner, room.width(),
                   fits_.Fit(f.addr, text, room, sheet_ == LabelSheet::Small ? 0.0 : 18.0));
    };
    auto nameAndHonorific = [&](double nameRight, double nameTop, double honLeft, double honTop) {
        if (showName && !name.isEmpty())
            b.TextRightAt(nameRight, nameTop, name, f.name);
        if (!Blank(honorific))
            b.TextAt(honLeft, honTop, honorific, f.duty);
    };
    auto nameTopLeft = [&](double x, double y, double honTop) {
        // Layout 1: the name at the top left, the honorific right after the printed name.
        b.TextAt(x, y, name, f.name);
        if (!Blank(honorific))
            b.TextAt(x + report::TextWidth(f.name, name), honTop, honorific, f.duty);
    };
    auto postcodeBottomRight = [&](double top) {
        if (!postcode.isEmpty())
            b.TextRightAt(w - 8, top, postcode, f.postcode);
    };
    auto companyWithHonorific = [&](double x, double y, double dy) {
        // Layout 3: the company honorific right after the company name.
        if (showCompany && !office.isEmpty())
            b.TextAt(x, y, office, f.office);
        if (!Blank(honorific)) {
            const double left = showCompany ? x + report::TextWidth(f.office, office) : x;
            b.TextAt(left, y + dy, honorific, f.duty);
        }
    };

    const bool layout3 = zp == 3 && layoutKind_ == LabelLayout::Office;
    if (sheet_ == LabelSheet::Small || large) {
        const QString companyLine = large ? QString(QLatin1Char(' ') + office + QLatin1Char(' ') + branch)
                                          : QString(office + QLatin1Char(' ') + branch);
        switch (layoutKind_) {
        case LabelLayout::Plain:
            if (zp == 1) {
                nameTopLeft(large ? 17 : 8, large ? 9 : 7, large ? 15 : 10);
                if (!postcode.isEmpty())
                    b.TextAt(w - report::TextWidth(f.postcode, postcode) - 15, large ? 93 : 83, postcode, f.postcode);
            } else if (!postcode.isEmpty()) {
                b.TextAt(large ? 12 : 8, large ? 9 : 7, postcode, f.postcode);
            }
            addressLines(large ? 20 : 7, large ? 37 : 30);
            if (showCompany && !Blank(companyLine))
                b.TextCentredAt(large ? 130 : 85, large ? 75 : 71, companyLine, f.office);
            if (zp != 1)
                nameAndHonorific(large ? 264 : 153, large ? 93 : 84, large ? 268 : 157, large ? 97 : 86);
            break;
        case LabelLayout::Office:
            if (layout3)
                companyWithHonorific(large ? 13 : 6, large ? 9 : 8, large ? 4 : 2);
            else if (showCompany && !office.isEmpty())
                b.TextAt(large ? 13 : 6, large ? 9 : 8, office, f.office);
            if (showBranch && !branch.isEmpty())
                b.TextRightAt(w - 8, 12, branch, f.branch);
            addressLines(large ? 19 : 6, large ? 35 : 31);
            if (!layout3)
                nameAndHonorific(large ? 220 : 137, large ? 85 : 67, large ? 224 : 141, large ? 89 : 69);
            postcodeBottomRight(large ? 94 : 86);
            break;
        case LabelLayout::Address:
            addressLines(large ? 11 : 6, large ? 9 : 9);
            if (showCompany && !office.isEmpty())
                b.TextRightAt(large ? 223 : 145, large ? 49 : 49, office, f.office);
            if (showBranch && !branch.isEmpty())
                b.TextAt(large ? 227 : 149, large ? 53 : 50, branch, f.branch);
            nameAndHonorific(large ? 223 : 145, large ? 72 : 65, large ? 227 : 149, large ? 76 : 66);
            postcodeBottomRight(large ? 94 : 86);
            break;
        }
        placeAddress();
        return;
    }

    // Parcel labels.
    QString tel2 = home ? row["TEL1"] : row["TEL2"];
    if (!home && tel2.trimmed().isEmpty())
        tel2 = row["TEL3"];
    if (layoutKind_ == LabelLayout::Office) {
        if (layout3)
            companyWithHonorific(13, 13, 6);
        else if (showCompany && !office.isEmpty())
            b.TextAt(13, 13, office, f.office);
        if (showBranch && !branch.isEmpty())
            b.TextRightAt(w - 8, 13, branch, f.branch);
        addressLines(24, 42);
        if (!layout3)
            nameAndHonorific(224, 81, 228, 87);
        if (!zip.isEmpty())
            b.TextRightAt(w - 8, 107, zip, f.postcode);
    } else {
        if (zp == 1) {
            nameTopLeft(17, 9, 15);
            if (!zip.isEmpty())
                b.TextAt(268, 101, zip, f.postcode);
        } else if (!zip.isEmpty()) {
            b.TextAt(17, 13, zip, f.postcode);
        }
        addressLines(28, 41);
        const QString companyLine = QLatin1Char(' ') + office + QLatin1Char(' ') + branch;
        if (!home && !Blank(companyLine))
            b.TextCentredAt(125, 85, companyLine, f.office);
        if (zp != 1)
            nameAndHonorific(264, 105, 268, 109);
    }
    b.TextAt(36, 136, U("연락번호:"), f.small);
    if (!row["HPHONE"].isEmpty())
        b.TextAt(108, 136, row["HPHONE"], f.small);
    b.TextAt(228, 136, QStringLiteral("/"), f.small);
    if (!tel2.trimmed().isEmpty())
        b.TextAt(244, 136, tel2.trimmed(), f.small);
    // The memo box keeps its distance to the band's bottom.
    const double memoHeight = std::max(std::floor(e.lab_height) - kParcelLabelHeight + 85, 10.0);
    b.Box(QRectF(36, 152, 325, memoHeight), QColor(192, 192, 192), 5);
    const char *letters[] = {"M", "E", "M", "O"};
    for (int i = 0; i < 4; ++i)
        b.TextAt(40, 158 + i * 14, QLatin1String(letters[i]), f.memo);
    placeAddress();
}

TSenderLabels::TSenderLabels(const SenderLabel &label) : label_(label)
{
    report_.title = U("우편라벨 (본인)");
    report_.beforePrint = [this] { BeforePrint(); };
    report_.detail = [this](int slot, double width, std::vector<Band> &out) { Label(slot, width, out); };
}

void TSenderLabels::BeforePrint()
{
    layout_ = LoadedPrintLayout();
    const LabelSheet sheet = label_.mode == 1 ? LabelSheet::Large : LabelSheet::Small;
    const PrintLayoutEntry &e = layout_[size_t(GeometryOf(sheet).entry)];
    report_.columns = GeometryOf(sheet).columns;
    report_.marginsMm = PageMarginsOf(e);
    report_.columnSpaceMm = e.lab_space;
    FitSheetRows(report_, GeometryOf(sheet).rows, std::floor(e.lab_height));
    blanks_ = e.skip_labels - 1;
    fits_.Clear();
    report_.rowCount = blanks_ + std::max(label_.copies, 0);
}

void TSenderLabels::Label(int slot, double width, std::vector<Band> &out)
{
    const LabelSheet sheet = label_.mode == 1 ? LabelSheet::Large : LabelSheet::Small;
    const PrintLayoutEntry &e = layout_[size_t(GeometryOf(sheet).entry)];
    Band &b = out.emplace_back(width, std::floor(e.lab_height));
    // Empty positions are empty labels: the border only.
    Border(b, sheet, e.lab_box);
    if (slot < blanks_)
        return;
    const bool large = sheet == LabelSheet::Large;
    const QString face = e.lab_font_name;
    const QFont addr = report::ReportFont(face, large ? 10 : 8);
    const QFont sosok = report::ReportFont(face, large ? 11 : 10, true);
    const QFont name = report::ReportFont(face, large ? 14 : 11, true);
    const QFont jonching = report::ReportFont(face, 9);
    const QFont zip = report::ReportFont(face, large ? 14 : 11, true);
    const double w = width;
    // The texts fit the fields of the label table.
    const QString nameText = CutTextBytes(label_.name, 20);
    const QString jonchingText = CutTextBytes(label_.jonching, 10);
    const size_t addressAt = b.Items().size();
    if (!label_.sosok.isEmpty())
        b.TextRightAt(w - 14, large ? 50 : 42, CutTextBytes(label_.sosok, 30), sosok);
    const double jw = report::TextWidth(jonching, jonchingText);
    const double nameRight = w - 14 - jw - 4;
    b.TextRightAt(nameRight, large ? 72 : 62, nameText, name);
    b.TextAt(nameRight + 4, large ? 78 : 66, jonchingText, jonching);
    b.TextRightAt(w - 14, large ? 96 : 86, LabelPostcodeText(CutTextBytes(label_.zipcode, 7)), zip);
    // The two address lines in the room the other texts leave them, as on the address labels.
    const QString address = CutTextBytes(label_.addr1, 55) + QLatin1Char('\n') + CutTextBytes(label_.addr2, 55);
    if (!address.trimmed().isEmpty()) {
        const QPointF corner(large ? 12 : 8, large ? 10 : 8);
        const QSizeF room = RoomAt(b, sheet, corner);
        PlaceLines(b, addressAt, corner, room.width(), fits_.Fit(addr, address, room, large ? 18 : 14));
    }
}
