/*
 * Finds a page's visible box and rotation from its page dictionary, checks a stamp rectangle
 * against that box, and words the refusal. pageBox starts from the US Letter default in PageBox,
 * takes a valid /MediaBox and then narrows it by /CropBox. stampProblem and stampProblemText both
 * work from that result. Every length in the sentence goes through points, so it prints with at
 * most two decimals.
 */
#include "host/document/StampGeometry.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "contracts/StampSize.h"
#include "host/document/PdfDocument.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// Coordinates pass through decimal text and reals of four digits: a box
// drawn exactly on an edge or at the minimum must not fail by a rounding.
constexpr double kSlack = 1e-3;

// Accepts corners in either order. An array that is not a rectangle, or has no width or height,
// leaves `into` untouched and returns false, so the caller keeps what it had.
bool boxOf(QPDFObjectHandle box, PageBox& into) {
    if (!box.isRectangle()) return false;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    const PageBox b{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury), 0};
    if (!(b.right > b.left && b.top > b.bottom)) return false;
    into = b;
    return true;
}

// A length in points: at most two decimals, no trailing zeros.
std::u16string points(double value) {
    char buffer[64];
    // Values within half a hundredth of zero print as 0, so -0.001 gives "0" rather than "-0.00",
    // which the trimming below would turn into "-0".
    std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value) < 0.005 ? 0.0 : value);
    // Trailing zeros go, then a bare point, so "12.50" gives "12.5" and "612.00" gives "612"; the
    // loop stops at the point, so integer zeros are kept.
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return Zarvena::text::utf8ToUtf16(text);
}

std::u16string corners(double left, double bottom, double right, double top) {
    return u"[" + points(left) + u" " + points(bottom) + u" " + points(right) + u" " + points(top) + u"]";
}

}  // namespace

PageBox pageBox(PdfDocument& document, int pageIndex) {
    PageBox result;
    QPDFObjectHandle page = document.page(pageIndex);
    if (page.isNull()) return result;
    QPDFPageObjectHelper helper(page);
    PageBox media;
    // A page without a usable media box keeps the 612 by 792 default.
    if (boxOf(helper.getAttribute("/MediaBox", false), media)) result = media;
    PageBox crop;
    if (boxOf(helper.getAttribute("/CropBox", false), crop)) {
        // The crop box counts only where it overlaps the media box; a crop box lying wholly
        // outside it is ignored rather than leaving an empty area.
        const PageBox clipped{std::max(crop.left, result.left), std::max(crop.bottom, result.bottom),
                              std::min(crop.right, result.right), std::min(crop.top, result.top), 0};
        if (clipped.right > clipped.left && clipped.top > clipped.bottom) result = clipped;
    }
    QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
    if (rotate.isNumber()) {
        // Only multiples of 90 are meaningful; others are taken to the one below.
        const double turns = std::floor(rotate.getNumericValue() / 90.0);
        // A /Rotate of 450 gives turns 5 and so 90; -90 gives turns -1 and ((-1 % 4) + 4) % 4 = 3,
        // so 270; 100 floors to 1 and gives 90. Infinite, NaN or huge values leave rotation at 0.
        if (std::isfinite(turns) && std::fabs(turns) < 1e9) {
            const long long t = static_cast<long long>(turns);
            result.rotation = static_cast<int>(((t % 4) + 4) % 4) * 90;
        }
    }
    return result;
}

StampProblem stampProblem(const std::array<double, 4>& box, const PageBox& page) {
    const double left = box[0], top = box[1], right = box[2], bottom = box[3];
    // Negated comparisons make a NaN coordinate fail here as NotPositive.
    if (!(right > left) || !(top > bottom)) return StampProblem::NotPositive;
    if (left < page.left - kSlack || bottom < page.bottom - kSlack || right > page.right + kSlack ||
        top > page.top + kSlack)
        return StampProblem::OutsidePage;
    // At 90 or 270 degrees the box's user-space height is its width on screen, so a box 50 wide
    // and 200 tall on a page rotated by 90 is measured as 200 by 50.
    const bool turned = page.rotation % 180 != 0;
    const double shownWidth = turned ? top - bottom : right - left;
    const double shownHeight = turned ? right - left : top - bottom;
    if (shownWidth < kMinStampWidth - kSlack || shownHeight < kMinStampHeight - kSlack) return StampProblem::TooSmall;
    return StampProblem::None;
}

std::u16string stampProblemText(StampProblem problem, const std::array<double, 4>& box, const PageBox& page,
                                int pageIndex, HostLanguage language) {
    auto say = [language](const char16_t* english, const char16_t* russian) {
        return hostText(language, english, russian);
    };
    // As the widget's /Rect would list it: left, bottom, right, top.
    const std::u16string stamp = corners(box[0], box[3], box[2], box[1]);
    const std::u16string frame = corners(page.left, page.bottom, page.right, page.top);
    const std::u16string number = Zarvena::text::utf8ToUtf16(std::to_string(pageIndex + 1));
    // Empty for an unrotated page; otherwise it reads, for example, " (rotated by 90 degrees)".
    const std::u16string turned = page.rotation == 0 ? std::u16string()
                                                     : say(u" (rotated by ", u" (повернута на ") +
                                                           points(page.rotation) + say(u" degrees)", u" градусов)");
    switch (problem) {
        case StampProblem::None:
            return {};
        case StampProblem::NotPositive:
            return say(u"The signature's box ", u"Прямоугольник подписи ") + stamp +
                   say(u" has no positive width or height.", u" не имеет положительной ширины или высоты.");
        case StampProblem::OutsidePage:
            return say(u"The signature's box ", u"Прямоугольник подписи ") + stamp +
                   say(u" goes beyond page ", u" выходит за границы страницы ") + number + u" " + frame + turned +
                   say(u": keep it within the page.", u": поместите его на страницу.");
        case StampProblem::TooSmall:
            return say(u"The signature's box ", u"Прямоугольник подписи ") + stamp +
                   say(u" on page ", u" на странице ") + number + u" " + frame + turned +
                   say(u" is too small to be read: make it at least ", u" слишком мал для чтения: нужно не меньше ") +
                   points(kMinStampWidth) + say(u" by ", u" на ") + points(kMinStampHeight) +
                   say(u" points as the page is shown.", u" пунктов на показанной странице.");
    }
    // Reached only by a value outside the enum's named cases.
    return {};
}

}  // namespace zv::host
