// Report printing to PDF: 10,000 small address labels (short addresses, and long ones that
// offices share) and a 10,000-row phone list, laid out
// by the report engine and painted into the PDF file, with each case's own peak memory.
// Each case warms up on a few rows first. Beside each, the bare print-out of the same rows: the same texts in the same fonts on the
// same sheet (labels three across and as many down as fit, or one ruled line per contact
// under a page and column header), painted straight onto a PDF writer with no page model.
#include "printing/Prnmode.h"
#include "printing/Unprnrules.h"
#include "printing/Unprnsetup.h"
#include "printing/Unreport.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kRows = 10000;
constexpr int kSmallLabels = 2;
constexpr int kPhoneList = 1;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

ContactRows Rows(int n)
{
    ContactRows rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ContactRow r;
        r.Set("OID", QString::number(i));
        r.Set("NAME", U("홍길동"));
        r.Set("PRN_ADR", U(i % 2 ? "집" : "직"));
        r.Set("ZIP1", QStringLiteral("123456"));
        r.Set("ADD11", U("서울시 종로구 청운동"));
        r.Set("ADD12", QStringLiteral("%1").arg(i));
        r.Set("ZIP2", QStringLiteral("135-080"));
        r.Set("ADD21", U("서울시 강남구 역삼동"));
        r.Set("ADD22", QStringLiteral("%1").arg(i));
        r.Set("OFFICE", U("대한상사"));
        r.Set("BRANCH", U("영업부"));
        r.Set("DUTY", U("과장"));
        r.Set("JONCHING", U("님"));
        r.Set("HPHONE", QStringLiteral("010-1234-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL1", QStringLiteral("02-111-2222"));
        r.Set("TEL2", QStringLiteral("02-555-6666"));
        r.Set("TEL3", QStringLiteral("02-555-0000"));
        r.Set("FAX2", QStringLiteral("02-555-0001"));
        rows.push_back(r);
    }
    return rows;
}

// Offices share addresses: 10,000 labels over 40 long road addresses (building, floor and
// unit), each too long for one line of a small label.
ContactRows LongAddressRows(int n)
{
    ContactRows rows = Rows(n);
    for (int i = 0; i < n; ++i) {
        const QString road = U("서울특별시 강남구 테헤란로 %1 강남파이낸스센터").arg(100 + i % 40);
        rows[size_t(i)].Set("ADD11", road);
        rows[size_t(i)].Set("ADD21", road);
        rows[size_t(i)].Set("ADD12", U("25층 2501호"));
        rows[size_t(i)].Set("ADD22", U("25층 2501호"));
    }
    return rows;
}

struct Sheet
{
    QTemporaryDir dir;
    QString File() const { return dir.filePath(QStringLiteral("out.pdf")); }
};

void ReportFile(benchmark::State &state, const Sheet &sheet)
{
    state.counters["file_MB"] = double(QFileInfo(sheet.File()).size()) / (1024 * 1024);
}

void RunReport(benchmark::State &state, int mode, bool longAddresses = false)
{
    EnsureBenchApp();
    TempProgramFolder folder;
    Sheet sheet;
    const ContactRows rows = longAddresses ? LongAddressRows(kRows) : Rows(kRows);
    PrintContext ctx;
    LoadPrintTitles(ctx.titles);
    // Once on a few rows first, untimed: fonts and the engine's caches are loaded by whichever
    // case comes first, and no case should pay for them.
    MakeModeReport(mode, Rows(30), ctx)->Report().Run().WritePdf(sheet.File());
    int pages = 0;
    for (auto _ : state) {
        const CasePeak peak;
        auto r = MakeModeReport(mode, rows, ctx);
        const report::ReportDocument doc = r->Report().Run();
        pages = int(doc.pages.size());
        doc.WritePdf(sheet.File());
        peak.Report(state);
    }
    ReportFile(state, sheet);
    state.counters["pages"] = pages;
}

// A PDF writer as the report engine sets it up, and a painter drawing in report pixels.
struct BarePdf
{
    QPdfWriter writer;
    QPainter painter;
    explicit BarePdf(const QString &file) : writer(file)
    {
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        painter.begin(&writer);
        const double s = writer.logicalDpiX() / report::kPxPerInch;
        painter.scale(s, s);
    }
    void NewPage() { writer.newPage(); }
};

QRectF ContentRect(const PrintLayoutEntry &e)
{
    const QMarginsF m = PageMarginsOf(e);
    const QSizeF page = report::PageSizePx(QPageLayout::Portrait);
    const double l = report::MmToPx(m.left()), t = report::MmToPx(m.top());
    return QRectF(l, t, page.width() - l - report::MmToPx(m.right()), page.height() - t - report::MmToPx(m.bottom()));
}

// The small labels: postcode, the two address lines, office and branch, name and honorific.
// A long address is drawn word-wrapped in its box, as direct drawing would.
int BareLabels(const ContactRows &rows, const QString &file, bool wrapAddress = false)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutSmall];
    const QString face = e.lab_font_name;
    const QFont postcode = report::ReportFont(face, 11, e.font_bold), addr = report::ReportFont(face, e.font_size_addr, e.font_bold),
                office = report::ReportFont(face, e.font_size_office, e.font_bold),
                name = report::ReportFont(face, e.font_size_name, e.font_bold);
    const QRectF content = ContentRect(e);
    const double space = report::MmToPx(e.lab_space);
    const double width = (content.width() - 2 * space) / 3;
    const double height = std::floor(e.lab_height);
    // A sheet of small labels holds nine rows per column; the bottom margin gives way.
    const int down = 9;
    BarePdf pdf(file);
    QPainter &p = pdf.painter;
    int pages = 1;
    int slot = 0;
    for (const ContactRow &row : rows) {
        if (slot == 3 * down) {
            pdf.NewPage();
            ++pages;
            slot = 0;
        }
        const QPointF at = content.topLeft() + QPointF((slot / down) * (width + space), (slot % down) * height);
        ++slot;
        const bool home = row["PRN_ADR"].startsWith(U("집"));
        if (e.lab_box) {
            p.setPen(QColor(228, 220, 188));
            p.drawRect(QRectF(at + QPointF(1, 1), QSizeF(width - 8, height - 8)));
        }
        p.setPen(Qt::black);
        p.setFont(postcode);
        p.drawText(QRectF(at + QPointF(10, 6), QSizeF(width - 20, 18)), Qt::AlignLeft | Qt::AlignTop,
                   LabelPostcodeText(home ? row["ZIP1"] : row["ZIP2"]));
        p.setFont(addr);
        if (wrapAddress) {
            p.drawText(QRectF(at + QPointF(10, 26), QSizeF(width - 20, 54)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       home ? row["ADD11"] + QLatin1Char(' ') + row["ADD12"] : row["ADD21"] + QLatin1Char(' ') + row["ADD22"]);
        } else {
            p.drawText(QRectF(at + QPointF(10, 26), QSizeF(width - 20, 18)), Qt::AlignLeft | Qt::AlignTop, home ? row["ADD11"] : row["ADD21"]);
            p.drawText(QRectF(at + QPointF(10, 44), QSizeF(width - 20, 18)), Qt::AlignLeft | Qt::AlignTop, home ? row["ADD12"] : row["ADD22"]);
        }
        p.setFont(office);
        if (!home)
            p.drawText(QRectF(at + QPointF(10, 64), QSizeF(width - 20, 18)), Qt::AlignLeft | Qt::AlignTop,
                       row["OFFICE"] + QLatin1Char(' ') + row["BRANCH"]);
        p.setFont(name);
        p.drawText(QRectF(at + QPointF(10, 84), QSizeF(width - 20, 22)), Qt::AlignRight | Qt::AlignTop,
                   LabelNameText(row["NAME"]) + QLatin1Char(' ') + (home ? row["JONCHING"] : row["DUTY"]));
    }
    return pages;
}

// The phone list: a page header with the title and the page number, the column captions,
// one shaded name and seven texts per contact over a rule, the footer text.
int BarePhoneList(const ContactRows &rows, const QString &file)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutGeneral];
    const QString face = e.lab_font_name;
    const QFont title = report::ReportFont(face, 14, true), f8 = report::ReportFont(face, 8), f7 = report::ReportFont(face, 7);
    const QRectF content = ContentRect(e);
    const double w = content.width();
    const int perPage = std::max(1, int((content.height() - 46 - 16 - 20) / 21));
    const QColor shade(230, 230, 230);
    const char *const captions[] = {"이름", "관리번호", "휴대폰", "전화(집)", "직통(회사)", "대표전화", "팩스", "회사"};
    const double xs[] = {2, 72, 127, 212, 297, 382, 467, 557};
    const char *const phones[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};
    BarePdf pdf(file);
    QPainter &p = pdf.painter;
    int pages = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const int line = i % perPage;
        if (line == 0) {
            if (pages > 0)
                pdf.NewPage();
            ++pages;
            p.setFont(title);
            p.drawText(QRectF(content.left(), content.top(), w, 30), Qt::AlignCenter, U("전화번호 리스트 출력"));
            p.setFont(f8);
            p.drawText(QRectF(content.left(), content.top() + 30, w, 14), Qt::AlignRight, QStringLiteral("%1 page").arg(pages));
            p.fillRect(QRectF(content.left(), content.top() + 46, w, 16), shade);
            for (int c = 0; c < 8; ++c)
                p.drawText(QPointF(content.left() + xs[c], content.top() + 46 + 12), U(captions[c]));
            p.drawText(QRectF(content.left(), content.bottom() - 18, w, 16), Qt::AlignLeft | Qt::AlignVCenter, e.prn_bottom_txt);
        }
        const ContactRow &r = rows[size_t(i)];
        const double y = content.top() + 46 + 16 + line * 21;
        p.fillRect(QRectF(content.left(), y + 1, 68, 19), shade);
        p.setFont(f8);
        p.drawText(QRectF(content.left() + 2, y + 3, 66, 16), Qt::AlignLeft | Qt::AlignVCenter, r["NAME"]);
        p.setFont(f7);
        p.drawText(QRectF(content.left() + 72, y + 3, 53, 16), Qt::AlignLeft | Qt::AlignVCenter, r["NAMECODE"]);
        for (int c = 0; c < 5; ++c)
            p.drawText(QRectF(content.left() + xs[c + 2], y + 3, 83, 16), Qt::AlignRight | Qt::AlignVCenter, r[phones[c]]);
        p.drawText(QRectF(content.left() + 557, y + 3, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, r["OFFICE"]);
        p.setPen(QPen(QColor(200, 200, 200), 0.5));
        p.drawLine(QPointF(content.left(), y + 20.5), QPointF(content.right(), y + 20.5));
        p.setPen(Qt::black);
    }
    return pages;
}

void RunBare(benchmark::State &state, int mode, bool longAddresses = false)
{
    EnsureBenchApp();
    TempProgramFolder folder;
    Sheet sheet;
    const ContactRows rows = longAddresses ? LongAddressRows(kRows) : Rows(kRows);
    BareLabels(Rows(30), sheet.File()); // warm, as the report case is
    BarePhoneList(Rows(30), sheet.File());
    int pages = 0;
    for (auto _ : state) {
        const CasePeak peak;
        pages = mode == kSmallLabels ? BareLabels(rows, sheet.File(), longAddresses) : BarePhoneList(rows, sheet.File());
        peak.Report(state);
    }
    ReportFile(state, sheet);
    state.counters["pages"] = pages;
}

void BM_SmallLabels10k(benchmark::State &state)
{
    RunReport(state, kSmallLabels);
}
void BM_BareSmallLabels10k(benchmark::State &state)
{
    RunBare(state, kSmallLabels);
}
void BM_SmallLabelsLongAddresses10k(benchmark::State &state)
{
    RunReport(state, kSmallLabels, true);
}
void BM_BareSmallLabelsLongAddresses10k(benchmark::State &state)
{
    RunBare(state, kSmallLabels, true);
}
void BM_PhoneList10k(benchmark::State &state)
{
    RunReport(state, kPhoneList);
}
void BM_BarePhoneList10k(benchmark::State &state)
{
    RunBare(state, kPhoneList);
}
BENCHMARK(BM_SmallLabels10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareSmallLabels10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SmallLabelsLongAddresses10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareSmallLabelsLongAddresses10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PhoneList10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BarePhoneList10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace
