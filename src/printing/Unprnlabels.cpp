#include "printing/Unprnlabels.h"

#include "core/text/Unfixedtext.h"
#include "core/text/Untext.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using report::Band;

namespace {
const QColor kLabelBorder(228, 220, 188);
// A long text shrinks no further than this (points): an address of three lines still reads
// at it on a small label, and so does a long company or name.
constexpr double kSmallestPoints = 6.5;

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

enum class Anchor { Left, Right, Centre };

// The texts of one label, each kept inside the label and clear of the others. A text is
// placed as designed (its left edge, right edge or centre at x, its top at y) when it fits
// there on one line; otherwise it takes the room it is given across and, downwards, the room
// down to the border's bottom or the first text or box of the label under it in that width:
// there it wraps, then shrinks, and only a text too long even then is cut, visibly ("…").
// Texts are settled from the label's bottom up, so each knows what stands under it; they
// keep their designed order among the band's items.
class LabelTexts
{
public:
    LabelTexts(Band &band, LabelSheet sheet, LabelTextFits &fits) : b_(band), fits_(fits)
    {
        const QPointF edge = BorderCorner(band, sheet);
        right_ = edge.x() - 4;
        bottom_ = edge.y() - 2;
    }
    // The room's right edge for a text that may run to the border.
    double Right() const { return right_; }
    static constexpr double kLeft = 5; // the room's left edge for a text that may run to the border

    // A text and the room it may take across; returns its number (for Follow), or -1 when it
    // prints nothing. A text of several lines ('\n') keeps designedStep between their tops
    // while they fit (0: the font's own line spacing).
    int Add(const QString &text, const QFont &font, Anchor anchor, double x, double y, double left, double right,
            double designedStep = 0, double upTo = -1)
    {
        if (Blank(text))
            return -1;
        Pending p;
        p.text = text;
        p.font = font;
        p.designed = font;
        p.anchor = anchor;
        p.x = x;
        p.y = y;
        p.left = anchor == Anchor::Left ? x : left;
        p.right = anchor == Anchor::Right ? x : right;
        p.step = designedStep;
        p.upTo = upTo;
        p.at = b_.Items().size();
        pending_.push_back(std::move(p));
        return int(pending_.size() - 1);
    }
    // A text printed right after the last line of another (its top dy below that line's top):
    // the other leaves it the room it needs, up to half of its own.
    void Follow(int leader, const QString &text, const QFont &font, double x, double y, double dy, double right)
    {
        if (leader < 0) {
            Add(text, font, Anchor::Left, x, y, x, right);
            return;
        }
        if (Blank(text))
            return;
        Pending &l = pending_[size_t(leader)];
        l.follower = {text, font, dy, right};
        const double wanted = report::TextWidth(font, text);
        l.right = std::max(l.right - wanted, l.left + (l.right - l.left) / 2);
    }

    // A text placed on its designed line (-1 from Add: none) may wrap upwards as high as `top`
    // where the label holds its texts no other way.
    void RoomAbove(int text, double top)
    {
        if (text >= 0)
            pending_[size_t(text)].roomAbove = top;
    }

    // A text (an honorific) that shares its line with one standing under the end of its room
    // (a postcode at the bottom right) keeps a blank clear of it.
    void KeepClear(int text)
    {
        if (text >= 0)
            pending_[size_t(text)].keepsClear = true;
    }

    // A name and the honorific after it on one line: the honorific's overflow past honRight
    // moves both left by up to `most`. Measured at the designed sizes as the label is laid
    // out; where texts rise into the room above their lines, at the sizes they shrink to
    // (a title that fits beside the name once shrunk leaves the name its whole room).
    void ShareLine(int name, int honorific, double nameRight, double honLeft, double honRight, double most)
    {
        if (honorific >= 0)
            shares_.push_back({name, honorific, nameRight, honLeft, honRight, most});
    }

    void Place()
    {
        std::vector<size_t> order(pending_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return pending_[a].y > pending_[c].y; });
        base_.clear();
        for (const report::ReportItem &item : b_.Items())
            Taken(item);
        base_.swap(taken_);
        // As designed first: a label whose texts all fit is placed as it always was.
        std::vector<double> scales(pending_.size(), 1.0);
        if (!SettleAll(order, scales)) {
            ShrinkToFit(order, scales);
            // Still cut: a text held to its designed line (a name at the bottom of a label
            // lower than designed) had no claim on the room above it, which the texts there
            // took whole, however long they are. Given that room, it wraps upwards into it, and
            // the texts above it keep what it leaves them, shrinking together with it where
            // they are cut; a name and its title share their line as they print, shrunk, not
            // as the designed sizes would have them. The label prints so where that cuts fewer
            // of its texts, or as many and less of them.
            if (AnyCut() && std::any_of(pending_.begin(), pending_.end(), [](const Pending &p) { return p.roomAbove >= 0; })) {
                const std::pair<int, qsizetype> asItWas = Loss();
                std::vector<Pending> kept = pending_;
                for (Pending &p : pending_)
                    if (p.roomAbove >= 0)
                        p.upTo = p.upTo >= 0 ? std::min(p.upTo, p.roomAbove) : p.roomAbove;
                rising_ = true;
                std::fill(scales.begin(), scales.end(), 1.0);
                if (!SettleAll(order, scales))
                    ShrinkToFit(order, scales);
                rising_ = false;
                if (!(Loss() < asItWas))
                    pending_ = std::move(kept);
            }
        }
        // Back into the designed order.
        std::vector<report::ReportItem> &items = b_.Items();
        std::vector<report::ReportItem> out;
        out.reserve(items.size() + pending_.size() * 2);
        size_t next = 0;
        for (size_t i = 0; i <= items.size(); ++i) {
            while (next < pending_.size() && pending_[next].at == i) {
                for (report::ReportItem &item : pending_[next].items)
                    out.push_back(std::move(item));
                ++next;
            }
            if (i < items.size())
                out.push_back(std::move(items[i]));
        }
        items = std::move(out);
        pending_.clear();
        shares_.clear();
    }

private:
    struct Follower
    {
        QString text;
        QFont font; // as designed
        double dy = 0, right = 0;
    };
    struct Pending
    {
        QString text;
        QFont font;     // as placed: the designed one, or smaller when it shrinks with others
        QFont designed; // as the label's layout gives it
        Anchor anchor = Anchor::Left;
        double x = 0, y = 0, left = 0, right = 0, step = 0;
        double upTo = -1; // a text that wraps upwards, as high as this, keeping its designed line last
        double roomAbove = -1; // ... and as high as this where the label holds its texts no other way
        bool keepsClear = false; // whether it keeps a blank clear of a text whose start it runs over
        size_t at = 0;
        Follower follower;
        std::vector<report::ReportItem> items;
        // Whether it (or its follower) was cut, and the room it was cut in (left, top, right).
        bool cut = false;
        double cutLeft = 0, cutTop = 0, cutRight = 0;
    };

    // A font as it shrinks with others by `scale`: by whole half points, as a text shrinks on
    // its own (a sheet of labels meets a few sizes of a font, each measured once), never below
    // the smallest size, and a font designed smaller than that keeps its size.
    static QFont Scaled(const QFont &font, double scale)
    {
        if (scale >= 1.0 || font.pointSizeF() <= kSmallestPoints)
            return font;
        QFont f = font;
        f.setPointSizeF(std::max(std::floor(font.pointSizeF() * scale * 2) / 2, kSmallestPoints));
        return f;
    }
    // Every text settled from the label's bottom up, each at its scale; whether none was cut.
    bool SettleAll(const std::vector<size_t> &order, const std::vector<double> &scales)
    {
        if (rising_) {
            for (const Share &s : shares_) {
                Pending &h = pending_[size_t(s.honorific)];
                const double over =
                    s.honLeft + report::TextWidth(Scaled(h.designed, scales[size_t(s.honorific)]), h.text) - s.honRight;
                const double shift = std::clamp(over, 0.0, std::max(s.most, 0.0));
                h.x = h.left = s.honLeft - shift;
                if (s.name >= 0) {
                    Pending &n = pending_[size_t(s.name)];
                    n.x = n.right = s.nameRight - shift;
                }
            }
        }
        taken_ = base_;
        bool whole = true;
        for (const size_t i : order) {
            Pending &p = pending_[i];
            p.items.clear();
            p.cut = false;
            p.font = Scaled(p.designed, scales[i]);
            const QRectF last = Settle(p, p.items);
            if (cut_)
                MarkCut(p, p);
            if (!p.follower.text.isEmpty()) {
                Pending f;
                f.text = p.follower.text;
                f.font = Scaled(p.follower.font, scales[i]);
                f.anchor = Anchor::Left;
                f.x = f.left = last.isNull() ? p.x : last.right();
                f.y = (last.isNull() ? p.y : last.top()) + p.follower.dy;
                f.right = std::max(p.follower.right, f.left + 1);
                // Moved up beside the leader's last line when the designed drop leaves it no
                // line above what stands under it.
                const double room = BottomOf(f.left, f.right, f.y) - f.y - 1;
                if (!last.isNull() && room < report::TextHeight(f.font))
                    f.y = std::max(last.top(), f.y + room - report::TextHeight(f.font));
                Settle(f, p.items);
                if (cut_)
                    MarkCut(p, f);
            }
            whole = whole && !p.cut;
        }
        return whole;
    }
    static void MarkCut(Pending &p, const Pending &in)
    {
        if (!p.cut) {
            p.cutLeft = in.left;
            p.cutTop = in.y;
            p.cutRight = in.right;
        } else {
            p.cutLeft = std::min(p.cutLeft, in.left);
            p.cutTop = std::min(p.cutTop, in.y);
            p.cutRight = std::max(p.cutRight, in.right);
        }
        p.cut = true;
    }
    // A text cut for want of room is not alone in it: the texts standing under it took that
    // room first, at their own sizes (a large font of the set-up takes more of it than the
    // label was drawn for). They shrink together with it, all by one ratio and no more than it
    // takes, so each keeps its size against the others; texts beside it, which took none of
    // its room, keep theirs. Where that is not enough, every text of the label shrinks
    // together. Only what even the smallest size of them all cannot hold is cut, the texts
    // under it left at that size to give it the most room.
    void ShrinkToFit(const std::vector<size_t> &order, std::vector<double> &scales)
    {
        std::vector<bool> together = Competitors();
        std::vector<bool> cut(pending_.size());
        for (size_t i = 0; i < pending_.size(); ++i)
            cut[i] = pending_[i].cut;
        if (ShrinkTogether(order, together, scales))
            return;
        std::vector<bool> all(pending_.size(), true);
        if (ShrinkTogether(order, all, scales))
            return;
        // A name and the title beside it share their line: where one of them is cut even so,
        // the other keeps no size over it (a Latin name cut at the smallest size beside its
        // title printed larger gave the title room the name was cut for).
        for (const Share &s : shares_) {
            if (s.name < 0 || s.honorific < 0)
                continue;
            if (cut[size_t(s.name)] || cut[size_t(s.honorific)])
                together[size_t(s.name)] = together[size_t(s.honorific)] = true;
        }
        const double least = SmallestScale(together);
        for (size_t i = 0; i < scales.size(); ++i)
            scales[i] = together[i] ? least : 1.0;
        SettleAll(order, scales);
    }
    bool AnyCut() const
    {
        return std::any_of(pending_.begin(), pending_.end(), [](const Pending &p) { return p.cut; });
    }
    // What the texts as settled leave out: how many of them are cut, and how many of their
    // characters (blanks aside) are not printed.
    std::pair<int, qsizetype> Loss() const
    {
        int cut = 0;
        qsizetype lost = 0;
        for (const Pending &p : pending_) {
            if (!p.cut)
                continue;
            ++cut;
            qsizetype given = 0, printed = 0;
            for (const QString *text : {&p.text, &p.follower.text})
                for (const QChar c : *text)
                    given += !c.isSpace();
            for (const report::ReportItem &item : p.items)
                for (const QChar c : item.text)
                    printed += !c.isSpace() && c != QChar(0x2026);
            lost += std::max<qsizetype>(given - printed, 0);
        }
        return {cut, lost};
    }
    // The texts that were cut and those that stood in their rooms, under them (while texts
    // rise, those settled before them, whose lines may reach above theirs).
    std::vector<bool> Competitors() const
    {
        std::vector<bool> in(pending_.size(), false);
        for (size_t c = 0; c < pending_.size(); ++c) {
            const Pending &cut = pending_[c];
            if (!cut.cut)
                continue;
            in[c] = true;
            for (size_t j = 0; j < pending_.size(); ++j)
                for (const report::ReportItem &item : pending_[j].items)
                    if (j != c && (item.rect.top() > cut.cutTop + 1 || (rising_ && pending_[j].y >= cut.y)) &&
                        item.rect.right() > cut.cutLeft && item.rect.left() < cut.cutRight)
                        in[j] = true;
        }
        return in;
    }
    // The scale at which the largest of the texts is at the smallest size.
    double SmallestScale(const std::vector<bool> &which) const
    {
        double largest = 0;
        for (size_t i = 0; i < pending_.size(); ++i)
            if (which[i]) {
                largest = std::max(largest, pending_[i].designed.pointSizeF());
                if (!pending_[i].follower.text.isEmpty())
                    largest = std::max(largest, pending_[i].follower.font.pointSizeF());
            }
        return largest > kSmallestPoints ? kSmallestPoints / largest : 1.0;
    }
    // The texts `which` shrunk together, by the least that leaves none of the label's texts
    // cut (to half a point of the largest of them); false when even the smallest size leaves
    // one cut (the texts are settled again then).
    bool ShrinkTogether(const std::vector<size_t> &order, const std::vector<bool> &which, std::vector<double> &scales)
    {
        const double least = SmallestScale(which);
        if (least >= 1.0)
            return false;
        auto at = [&](double scale) {
            for (size_t i = 0; i < scales.size(); ++i)
                scales[i] = which[i] ? scale : 1.0;
            return SettleAll(order, scales);
        };
        if (!at(least))
            return false;
        const double largest = kSmallestPoints / least;
        double fits = least, cuts = 1.0;
        while ((cuts - fits) * largest > 0.5) {
            const double mid = (fits + cuts) / 2;
            if (at(mid))
                fits = mid;
            else
                cuts = mid;
        }
        return at(fits);
    }

    void Taken(const report::ReportItem &item)
    {
        if ((item.kind == report::ItemKind::Text && !Blank(item.text)) || item.kind == report::ItemKind::Box)
            taken_.push_back(item.rect);
    }
    // The lowest a text at `top`, which may wrap upwards as high as `highest`, may reach in the
    // width from left to right: down to what stands under it, that is what begins lower, and
    // any text settled before it that reaches into its room from above (a name moved or
    // wrapped upwards past the designed line of a company line above it is under that line
    // all the same).
    double BottomOf(double left, double right, double top, double highest = -1) const
    {
        if (highest < 0 || highest > top)
            highest = top;
        double bottom = bottom_;
        for (size_t k = 0; k < taken_.size(); ++k) {
            const QRectF &r = taken_[k];
            if ((r.top() > top + 1 || (k >= base_.size() && r.bottom() > highest + 1)) && r.right() > left &&
                r.left() < right)
                bottom = std::min(bottom, r.top() - 1);
        }
        return bottom;
    }
    // Places the text into `out`; the box of its last line as printed.
    QRectF Settle(const Pending &p, std::vector<report::ReportItem> &out)
    {
        cut_ = false;
        const double roomWidth = std::max(p.right - p.left, 1.0);
        const bool oneLine = !p.text.contains(QLatin1Char('\n'));
        if (oneLine) {
            // As designed, when it fits there (a centred one moved across to stay inside).
            const double w = report::TextWidth(p.font, p.text);
            double left = p.anchor == Anchor::Left ? p.x : p.anchor == Anchor::Right ? p.x - w : p.x - w / 2;
            if (p.anchor == Anchor::Centre && w <= roomWidth)
                left = std::clamp(left, p.left, p.right - w);
            if (left >= p.left - 0.5 && left + w <= p.right + 0.5) {
                if (report::TextHeight(p.font) <= BottomOf(left, left + w, p.y, p.upTo) - p.y - 1) {
                    const int align = p.anchor == Anchor::Left ? Qt::AlignLeft : p.anchor == Anchor::Right ? Qt::AlignRight : Qt::AlignHCenter;
                    const QRectF r(left, p.y, w, report::TextHeight(p.font));
                    out.push_back(Item(r, p.text, p.font, align));
                    taken_.push_back(r);
                    return r;
                }
            }
        }
        double roomLeft = p.left, roomRight = p.right;
        double bottom = BottomOf(roomLeft, roomRight, p.y, p.upTo);
        // A text with less than a line of the smallest size under it moves up to have one.
        QFont smallest = p.font;
        smallest.setPointSizeF(std::min(kSmallestPoints, p.font.pointSizeF()));
        const double least = report::PrintedLineHeight(smallest) + 1.05; // the fit keeps 1 px clear under a line
        double top = bottom - p.y < least ? std::max(bottom - least, 0.0) : p.y;
        double roomTop = p.upTo >= 0 ? std::min(p.upTo, top) : top;
        const report::FittedLines *fitted =
            &fits_.Fit(p.font, p.text, QSizeF(roomWidth, std::max(bottom - roomTop, 1.0)), p.step);
        // What stands under only a part of the room (a postcode under the end of an honorific)
        // need not shrink the text: the part of the room beside it, clear down to the border,
        // may hold it larger or whole.
        report::FittedLines beside;
        if (Lost(*fitted, p.font)) {
            if (const std::optional<std::pair<double, double>> clear = ClearPart(p); clear) {
                const double clearBottom = BottomOf(clear->first, clear->second, p.y, p.upTo);
                const double clearTop = clearBottom - p.y < least ? std::max(clearBottom - least, 0.0) : p.y;
                const double clearRoomTop = p.upTo >= 0 ? std::min(p.upTo, clearTop) : clearTop;
                const report::FittedLines copy = *fitted; // a second fit replaces the first
                beside = fits_.Fit(p.font, p.text,
                                   QSizeF(clear->second - clear->first, std::max(clearBottom - clearRoomTop, 1.0)), p.step);
                if (Better(beside, copy)) {
                    roomLeft = clear->first;
                    roomRight = clear->second;
                    bottom = clearBottom;
                    top = clearTop;
                    roomTop = clearRoomTop;
                    fitted = &beside;
                } else {
                    beside = copy;
                    fitted = &beside;
                }
            }
        }
        // The lines of a fit as they print in the room.
        auto linesOf = [&](const report::FittedLines &fit, double inLeft, double inRight) {
            const double width = std::max(inRight - inLeft, 1.0);
            // Wrapping upwards, the lines end where the designed line would (one line too: it
            // moves up from what stands under it).
            double firstTop = top;
            if (p.upTo >= 0)
                firstTop = std::max(roomTop, std::min(p.y + report::TextHeight(p.font), bottom) -
                                                 double(fit.lines.size() - 1) * fit.lineStep -
                                                 report::TextHeight(fit.font));
            std::vector<QRectF> rects(size_t(fit.lines.size()));
            for (qsizetype i = 0; i < fit.lines.size(); ++i) {
                const double w = std::min(report::TextWidth(fit.font, fit.lines.at(i)), width);
                double left = inLeft;
                if (p.anchor == Anchor::Right)
                    left = inRight - w;
                else if (p.anchor == Anchor::Centre)
                    left = std::clamp(p.x - w / 2, inLeft, inRight - w);
                rects[size_t(i)] = QRectF(left, firstTop + double(i) * fit.lineStep, w, fit.lineStep);
            }
            return rects;
        };
        std::vector<QRectF> rects = linesOf(*fitted, roomLeft, roomRight);
        // A text that shrank into the room above one standing under a part of it (an honorific
        // above a postcode) may end just over that one's start; read along the line of a larger
        // text beside both, the two then run together as one word. It ends a blank of the
        // smaller font before that one's start (after its end, anchored at the right) and gives
        // up size for it, unless that would cut it.
        if (p.keepsClear && p.anchor != Anchor::Centre && fitted->font.pointSizeF() < p.font.pointSizeF()) {
            for (const QRectF &r : taken_) {
                if (r.top() <= p.y + 1 || r.right() <= roomLeft || r.left() >= roomRight)
                    continue;
                if (!FontOf(r))
                    continue;
                const double gap = GapBeside(fitted->font, r);
                // A line just above the other one that runs on over its start (its end, for a
                // text anchored at the right).
                const bool leans = std::any_of(rects.begin(), rects.end(), [&](const QRectF &line) {
                    const bool above = line.top() < r.top() && line.bottom() > r.top() - gap;
                    const bool over = p.anchor == Anchor::Left ? line.left() < r.left() && line.right() > r.left() - gap
                                                               : line.right() > r.right() && line.left() < r.right() + gap;
                    return above && over;
                });
                const double narrowLeft = p.anchor == Anchor::Right ? std::max(roomLeft, r.right() + gap) : roomLeft;
                const double narrowRight = p.anchor == Anchor::Left ? std::min(roomRight, r.left() - gap) : roomRight;
                if (!leans || narrowRight - narrowLeft < 1 || (narrowLeft == roomLeft && narrowRight == roomRight))
                    continue;
                const report::FittedLines copy = *fitted;
                const report::FittedLines &narrow =
                    fits_.Fit(p.font, p.text, QSizeF(narrowRight - narrowLeft, std::max(bottom - roomTop, 1.0)), p.step);
                if (Cut(narrow) && !Cut(copy)) {
                    beside = copy;
                } else {
                    beside = narrow;
                    roomLeft = narrowLeft;
                    roomRight = narrowRight;
                }
                fitted = &beside;
                rects = linesOf(*fitted, roomLeft, roomRight);
            }
        }
        cut_ = Cut(*fitted) && !WholeIn(*fitted, p.text);
        QRectF last;
        for (qsizetype i = 0; i < fitted->lines.size(); ++i) {
            const QString &line = fitted->lines.at(i);
            if (line.isEmpty())
                continue;
            const QRectF &r = rects[size_t(i)];
            out.push_back(Item(r, line, fitted->font, Qt::AlignLeft));
            taken_.push_back(r);
            last = r;
        }
        return last;
    }
    // Whether a fit gave up size or words.
    static bool Lost(const report::FittedLines &f, const QFont &designed)
    {
        return f.font.pointSizeF() < designed.pointSizeF() || Cut(f);
    }
    static bool Cut(const report::FittedLines &f)
    {
        return !f.lines.isEmpty() && f.lines.last().endsWith(QChar(0x2026));
    }
    // Whether the lines hold every character of the text (one that ends with "…" itself).
    static bool WholeIn(const report::FittedLines &f, const QString &text)
    {
        QString printed, given;
        for (const QString &line : f.lines)
            printed += line;
        printed.remove(QLatin1Char(' '));
        given = text;
        given.remove(QLatin1Char(' '));
        given.remove(QLatin1Char('\n'));
        return printed == given;
    }
    // A whole text before a cut one, then the larger.
    static bool Better(const report::FittedLines &a, const report::FittedLines &b)
    {
        if (Cut(a) != Cut(b))
            return !Cut(a);
        return a.font.pointSizeF() > b.font.pointSizeF() + 1e-9;
    }
    // The part of a text's room, from its anchored side, that is clear of everything standing
    // under the rest of it; none when nothing stands under only a part of it.
    std::optional<std::pair<double, double>> ClearPart(const Pending &p) const
    {
        if (p.anchor == Anchor::Centre)
            return std::nullopt;
        const double leastWidth = report::TextHeight(p.font) * 2;
        double left = p.left, right = p.right;
        for (const QRectF &r : taken_) {
            if (r.top() <= p.y + 1 || r.right() <= left || r.left() >= right)
                continue;
            if (p.anchor == Anchor::Left && r.left() - 2 >= p.left + leastWidth)
                right = std::min(right, r.left() - 2);
            else if (p.anchor == Anchor::Right && r.right() + 2 <= p.right - leastWidth)
                left = std::max(left, r.right() + 2);
        }
        if (left == p.left && right == p.right)
            return std::nullopt;
        return std::make_pair(left, right);
    }
    // The font of a text already placed in the label by its box; none for a box.
    const QFont *FontOf(const QRectF &rect) const
    {
        for (const Pending &q : pending_)
            for (const report::ReportItem &item : q.items)
                if (item.kind == report::ItemKind::Text && item.rect == rect)
                    return &item.font;
        for (const report::ReportItem &item : b_.Items())
            if (item.kind == report::ItemKind::Text && item.rect == rect)
                return &item.font;
        return nullptr;
    }
    // The room kept between a text and one standing beside it on its line: a blank of the
    // smaller of their fonts, so that the two never read as one word (an honorific run up to
    // a postcode read as "선생님귀하께9"); a box keeps the 2 px it always had.
    double GapBeside(const QFont &font, const QRectF &beside) const
    {
        constexpr double kLeast = 2;
        const QFont *other = FontOf(beside);
        if (!other)
            return kLeast;
        const QFont &smaller = other->pointSizeF() < font.pointSizeF() ? *other : font;
        return std::max(kLeast, report::TextWidth(smaller, QStringLiteral(" ")));
    }
    static report::ReportItem Item(const QRectF &r, const QString &text, const QFont &font, int align)
    {
        report::ReportItem item;
        item.kind = report::ItemKind::Text;
        item.rect = r;
        item.text = text;
        item.font = font;
        item.flags = align | Qt::AlignTop | Qt::TextDontClip;
        return item;
    }

    Band &b_;
    LabelTextFits &fits_;
    double right_ = 0, bottom_ = 0;
    std::vector<Pending> pending_;
    std::vector<QRectF> base_;  // what the band held before the texts
    std::vector<QRectF> taken_; // ... and the texts settled so far
    bool cut_ = false;          // whether the last text settled was cut
    bool rising_ = false;       // whether texts may take the room above their designed lines
    struct Share
    {
        int name, honorific;
        double nameRight, honLeft, honRight, most;
    };
    std::vector<Share> shares_;
};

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
    // A text that plainly fits as it stands is placed as it is: a sheet of distinct texts
    // keeps none of them.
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
    return *fits_.insert(key, report::FitLines(font, text, box, std::min(kSmallestPoints, font.pointSizeF()), designedStep));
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
    LabelTexts t(b, sheet_, fits_);
    const double R = t.Right();
    constexpr double L = LabelTexts::kLeft;
    // The small label prints both parts of the address as one text; the large and parcel
    // labels print them as two lines, 18 px apart as designed while they fit. The address
    // takes the room the other texts leave it, down to the first of them under it.
    const QString addressText = add1 + QLatin1Char(sheet_ == LabelSheet::Small ? ' ' : '\n') + add2;
    auto addressLines = [&](double x, double y) {
        t.Add(addressText, f.addr, Anchor::Left, x, y, x, R, sheet_ == LabelSheet::Small ? 0.0 : 18.0);
    };
    // The name right-aligned at nameRight, the honorific from honLeft on.
    // The honorific's line ends at the label's border, or before a postcode at the bottom right
    // (postcodeTop) that stands in that line.
    // Where the label cannot hold its texts otherwise, both may wrap upwards as high as roomAbove.
    auto nameAndHonorific = [&](double nameRight, double nameTop, double honLeft, double honTop, double roomAbove,
                                double postcodeTop = -1) {
        double honRight = R;
        const bool postcodeInLine = postcodeTop >= 0 && postcodeTop < honTop + report::TextHeight(f.duty) && !Blank(postcode);
        if (postcodeInLine)
            honRight = std::max(w - 8 - report::TextWidth(f.postcode, postcode) - 2, honLeft + 1);
        // A long honorific (a title and the honorific) moves the pair left, by up to half the
        // name's room, before it wraps.
        const double most = showName ? (nameRight - L) / 2 : honLeft - L;
        const double designedNameRight = nameRight, designedHonLeft = honLeft;
        if (!Blank(honorific)) {
            const double over = honLeft + report::TextWidth(f.duty, honorific) - honRight;
            if (over > 0) {
                const double shift = std::min(over, most);
                nameRight -= shift;
                honLeft -= shift;
            }
        }
        const int nameText =
            showName ? t.Add(name, f.name, Anchor::Right, nameRight, nameTop, L, nameRight) : -1;
        const int honorificText = t.Add(honorific, f.duty, Anchor::Left, honLeft, honTop, honLeft, R);
        t.RoomAbove(nameText, roomAbove);
        t.RoomAbove(honorificText, roomAbove);
        if (postcodeInLine)
            t.KeepClear(honorificText);
        t.ShareLine(nameText, honorificText, designedNameRight, designedHonLeft, honRight, most);
    };
    // Layout 1: the name at the top left, the honorific right after the printed name.
    auto nameTopLeft = [&](double x, double y, double honTop) {
        t.Follow(t.Add(name, f.name, Anchor::Left, x, y, x, R), honorific, f.duty, x, honTop, honTop - y, R);
    };
    // The company at the top left and the department at the top right share a line: each keeps
    // what it needs while both fit, else the one that needs less keeps it up to half the line.
    auto companyAndBranch = [&](double x, double y, double branchTop, bool company, bool dept) {
        const double gap = 6;
        const double line = std::max(w - 8 - x - gap, 1.0);
        const double ow = company ? report::TextWidth(f.office, office) : 0;
        const double bw = dept ? report::TextWidth(f.branch, branch) : 0;
        double officeRoom = line - bw, branchRoom = line - ow;
        if (ow + bw > line) {
            officeRoom = bw <= line / 2 ? line - bw : ow <= line / 2 ? ow : line / 2;
            branchRoom = line - officeRoom;
            branchTop = y; // both may wrap: the department takes the company's height too
        }
        if (company)
            t.Add(office, f.office, Anchor::Left, x, y, x, x + (dept ? officeRoom : line + gap));
        if (dept)
            t.Add(branch, f.branch, Anchor::Right, w - 8, branchTop, w - 8 - (company ? branchRoom : line), w - 8);
    };
    // Layout 3: the company honorific right after the company name.
    auto companyWithHonorific = [&](double x, double y, double dy) {
        const int company = showCompany ? t.Add(office, f.office, Anchor::Left, x, y, x, R) : -1;
        t.Follow(company, honorific, f.duty, x, y + dy, dy, R);
    };
    auto postcodeBottomRight = [&](double top) { t.Add(postcode, f.postcode, Anchor::Right, w - 8, top, L, w - 8); };

    const bool layout3 = zp == 3 && layoutKind_ == LabelLayout::Office;
    if (sheet_ == LabelSheet::Small || large) {
        const QString companyLine = large ? QString(QLatin1Char(' ') + office + QLatin1Char(' ') + branch)
                                          : QString(office + QLatin1Char(' ') + branch);
        switch (layoutKind_) {
        case LabelLayout::Plain:
            if (zp == 1) {
                nameTopLeft(large ? 17 : 8, large ? 9 : 7, large ? 15 : 10);
                t.Add(postcode, f.postcode, Anchor::Right, w - 15, large ? 93 : 83, L, w - 15);
            } else {
                t.Add(postcode, f.postcode, Anchor::Left, large ? 12 : 8, large ? 9 : 7, 0, R);
            }
            addressLines(large ? 20 : 7, large ? 37 : 30);
            // A long company line wraps upwards into the address's room, which keeps its lines.
            if (showCompany)
                t.Add(companyLine, f.office, Anchor::Centre, large ? 130 : 85, large ? 75 : 71, L, R, 0,
                      large ? 37 + 36 : 30 + 16);
            if (zp != 1)
                nameAndHonorific(large ? 264 : 153, large ? 93 : 84, large ? 268 : 157, large ? 97 : 86,
                                 large ? 37 + 36 : 30 + 16);
            break;
        case LabelLayout::Office:
            if (layout3)
                companyWithHonorific(large ? 13 : 6, large ? 9 : 8, large ? 4 : 2);
            else
                companyAndBranch(large ? 13 : 6, large ? 9 : 8, 12, showCompany && !office.isEmpty(),
                                 showBranch && !branch.isEmpty());
            addressLines(large ? 19 : 6, large ? 35 : 31);
            if (!layout3)
                nameAndHonorific(large ? 220 : 137, large ? 85 : 67, large ? 224 : 141, large ? 89 : 69,
                                 large ? 35 + 36 : 31 + 16, large ? 94 : 86);
            postcodeBottomRight(large ? 94 : 86);
            break;
        case LabelLayout::Address:
            addressLines(large ? 11 : 6, 9);
            // A long company or department wraps upwards into the address's room, which keeps
            // a line.
            if (showCompany)
                t.Add(office, f.office, Anchor::Right, large ? 223 : 145, 49, L, large ? 223 : 145, 0, 9 + 18);
            if (showBranch)
                t.Add(branch, f.branch, Anchor::Left, large ? 227 : 149, large ? 53 : 50, 0, R, 0, 9 + 18);
            nameAndHonorific(large ? 223 : 145, large ? 72 : 65, large ? 227 : 149, large ? 76 : 66, 9 + 18,
                             large ? 94 : 86);
            postcodeBottomRight(large ? 94 : 86);
            break;
        }
        t.Place();
        return;
    }

    // Parcel labels.
    QString tel2 = home ? row["TEL1"] : row["TEL2"];
    if (!home && tel2.trimmed().isEmpty())
        tel2 = row["TEL3"];
    if (layoutKind_ == LabelLayout::Office) {
        if (layout3)
            companyWithHonorific(13, 13, 6);
        else
            companyAndBranch(13, 13, 13, showCompany && !office.isEmpty(), showBranch && !branch.isEmpty());
        addressLines(24, 42);
        if (!layout3)
            nameAndHonorific(224, 81, 228, 87, 42 + 36, 107);
        t.Add(zip, f.postcode, Anchor::Right, w - 8, 107, L, w - 8);
    } else {
        if (zp == 1) {
            nameTopLeft(17, 9, 15);
            t.Add(zip, f.postcode, Anchor::Left, 268, 101, 0, R);
        } else {
            t.Add(zip, f.postcode, Anchor::Left, 17, 13, 0, R);
        }
        addressLines(28, 41);
        if (!home)
            t.Add(QLatin1Char(' ') + office + QLatin1Char(' ') + branch, f.office, Anchor::Centre, 125, 85, L, R, 0,
                  41 + 36);
        if (zp != 1)
            nameAndHonorific(264, 105, 268, 109, 41 + 36);
    }
    b.TextAt(36, 136, U("연락번호:"), f.small);
    t.Add(row["HPHONE"], f.small, Anchor::Left, 108, 136, 0, 224);
    b.TextAt(228, 136, QStringLiteral("/"), f.small);
    t.Add(tel2.trimmed(), f.small, Anchor::Left, 244, 136, 0, R);
    // The memo box keeps its distance to the band's bottom.
    const double memoHeight = std::max(std::floor(e.lab_height) - kParcelLabelHeight + 85, 10.0);
    b.Box(QRectF(36, 152, 325, memoHeight), QColor(192, 192, 192), 5);
    const char *letters[] = {"M", "E", "M", "O"};
    for (int i = 0; i < 4; ++i)
        b.TextAt(40, 158 + i * 14, QLatin1String(letters[i]), f.memo);
    t.Place();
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
    LabelTexts t(b, sheet, fits_);
    // The two address lines in the room the other texts leave them, as on the address labels.
    const QString address = CutTextBytes(label_.addr1, 55) + QLatin1Char('\n') + CutTextBytes(label_.addr2, 55);
    const double left = large ? 12 : 8;
    t.Add(address, addr, Anchor::Left, left, large ? 10 : 8, left, t.Right(), large ? 18 : 14);
    t.Add(CutTextBytes(label_.sosok, 30), sosok, Anchor::Right, w - 14, large ? 50 : 42, LabelTexts::kLeft, w - 14);
    const double jw = report::TextWidth(jonching, jonchingText);
    const double nameRight = std::max(w - 14 - jw - 4, w / 2);
    t.Add(nameText, name, Anchor::Right, nameRight, large ? 72 : 62, LabelTexts::kLeft, nameRight);
    t.Add(jonchingText, jonching, Anchor::Left, nameRight + 4, large ? 78 : 66, nameRight + 4, w - 14);
    t.Add(LabelPostcodeText(CutTextBytes(label_.zipcode, 7)), zip, Anchor::Right, w - 14, large ? 96 : 86,
          LabelTexts::kLeft, w - 14);
    t.Place();
}
