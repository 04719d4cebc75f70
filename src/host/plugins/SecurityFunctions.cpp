// The "PubSecHFT", "DigSigHFT", "Forms" and "SandboxHFT" tables.

#include <algorithm>
#include <cstring>

#include "host/Host.h"
#include "host/appearance/AppearanceService.h"
#include "host/document/DataSource.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/HostGuard.h"
#include "host/plugins/HostText.h"
#include "host/plugins/TableSet.h"
#include "zvlib/BoundaryGuard.h"

// Holds a copy of the appearance names taken when the list is opened.
struct ZvAppearanceList_ {
    std::vector<std::u16string> names;
};

namespace zv::host {
namespace {

Host& host() { return *Host::current(); }

// An exception from the host is reported to the plug-in as 0.
ZvBool registerHandler(ZvExtension owner, ZvHandlerRecord* record) {
    return guarded<ZvBool>(0, [&] { return host().registerHandler(owner, record) ? 1 : 0; });
}
ZvBool unregisterHandler(ZvHandlerRecord* record) {
    return guarded<ZvBool>(0, [&] { return host().unregisterHandler(record) ? 1 : 0; });
}
// The length is cleared first, so every failure path reports 0 bytes. If reading throws, the
// source is also marked failed.
ZvBool nextChunk(ZvDataSource* source, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
    if (length != nullptr) *length = 0;
    if (source == nullptr || length == nullptr) return 0;
    return zv::guardBoundary([&]() -> ZvBool { return source->next(buffer, capacity, length) ? 1 : 0; },
                             [&](const zv::BoundaryFailure&) -> ZvBool {
                                 source->markFailed();
                                 *length = 0;
                                 return 0;
                             });
}
ZvAppearanceList* openAppearances() {
    return guarded<ZvAppearanceList*>(nullptr, [] {
        return std::make_unique<ZvAppearanceList_>(ZvAppearanceList_{host().options().appearanceNames}).release();
    });
}
std::int32_t appearanceCount(ZvAppearanceList* list) {
    return list ? static_cast<std::int32_t>(list->names.size()) : 0;
}
// The caller owns the returned text. An index outside 0..count-1 gives null.
ZvText* appearanceName(ZvAppearanceList* list, std::int32_t index) {
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->names.size()) return nullptr;
    return guarded<ZvText*>(nullptr, [&] { return newText(list->names[static_cast<std::size_t>(index)]); });
}
void closeAppearances(ZvAppearanceList* list) { std::unique_ptr<ZvAppearanceList_> owned(list); }

// A request smaller than this build's struct is refused. The document must still be open. A
// request with no font atom lays out in Helvetica.
ZvObj* layoutEntries(ZvDoc* doc, const ZvLayoutRequest* request, std::uint32_t requestSize, const ZvLayoutEntry* first,
                     const ZvFixedRect* box) {
    if (doc == nullptr || request == nullptr || requestSize < sizeof(ZvLayoutRequest) || box == nullptr) return nullptr;
    if (!host().isOpen(doc)) return nullptr;
    PdfDocument* d = PdfDocument::of(doc);
    return guarded<ZvObj*>(nullptr, [&] {
        const char* font = request->font == ZV_NULL_ATOM ? nullptr : host().atoms().text(request->font);
        return d->wrap(AppearanceService::layout(*d, font != nullptr ? font : "Helvetica", first, *box));
    });
}
// The content object must belong to the requesting document. Width and height are divided by
// 65536, so 13107200 becomes 200.0.
ZvObj* wrapLayered(const ZvLayeredRequest* request) {
    if (request == nullptr || request->size < sizeof(ZvLayeredRequest) || request->document == nullptr ||
        request->content == nullptr || !host().isOpen(request->document))
        return nullptr;
    PdfDocument* d = PdfDocument::of(request->document);
    if (request->content->document != d) return nullptr;
    return guarded<ZvObj*>(nullptr, [&] {
        LayeredRequest layered;
        layered.content = request->content->handle;
        layered.colors = request->colors;
        layered.border = request->border;
        layered.width = request->width / 65536.0;
        layered.height = request->height / 65536.0;
        layered.rotation = request->rotation;
        return d->wrap(AppearanceService::wrapLayered(*d, layered));
    });
}

// A PDF colour array with 1, 3 or 4 numeric items is read as gray, RGB or CMYK. CMYK is converted
// to RGB as (1−c)(1−k): C=0, M=1, Y=0, K=0.5 gives 0.5, 0, 0.5. Non-numeric items are skipped
// before counting. Any other count leaves has at 0 and out unchanged.
void readColor(QPDFObjectHandle a, float out[3], int32_t& has) {
    has = 0;
    if (!a.isArray()) return;
    std::vector<float> v;
    for (int i = 0; i < a.getArrayNItems(); ++i)
        if (a.getArrayItem(i).isNumber()) v.push_back(static_cast<float>(a.getArrayItem(i).getNumericValue()));
    if (v.size() == 1) {
        out[0] = out[1] = out[2] = v[0];
    } else if (v.size() == 3) {
        std::copy(v.begin(), v.end(), out);
    } else if (v.size() == 4) {
        for (int i = 0; i < 3; ++i) out[i] = (1 - v[static_cast<std::size_t>(i)]) * (1 - v[3]);
    } else {
        return;
    }
    has = 1;
}
// The width defaults to 1 and the style to 0. Only a numeric /W in the widget's /BS dictionary
// changes the width.
ZvBool widgetBorder(ZvObj* widget, ZvBorder* border) {
    if (widget == nullptr || border == nullptr) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        border->width = 1;
        border->style = 0;
        QPDFObjectHandle bs = widget->handle.isDictionary() ? widget->handle.getKey("/BS") : QPDFObjectHandle();
        if (bs.isDictionary() && bs.getKey("/W").isNumber())
            border->width = static_cast<float>(bs.getKey("/W").getNumericValue());
        return 1;
    });
}
// All fields are cleared first, so both has-flags stay 0 when the widget has no /MK dictionary.
ZvBool widgetColors(ZvObj* widget, ZvColors* colors) {
    if (widget == nullptr || colors == nullptr) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        *colors = ZvColors{};
        QPDFObjectHandle mk = widget->handle.isDictionary() ? widget->handle.getKey("/MK") : QPDFObjectHandle();
        if (mk.isDictionary()) {
            readColor(mk.getKey("/BC"), colors->border, colors->hasBorderColor);
            readColor(mk.getKey("/BG"), colors->background, colors->hasBackgroundColor);
        }
        return 1;
    });
}
// The document argument is ignored; the line goes to the host's script runner.
ZvBool runScript(ZvDoc*, const char* line) {
    if (line == nullptr) return 0;
    return guarded<ZvBool>(0, [&] { return host().scripts().run(std::string_view(line)) ? 1 : 0; });
}

ZvBool16 canStartBroker() {
    return guarded<ZvBool16>(0, [] { return static_cast<ZvBool16>(host().canStartBroker()); });
}
// channel must have room for ZV_CHANNEL_CAPACITY characters. The name is cut to capacity − 1 and
// always terminated. The result is the broker's process descriptor, or -1 on failure.
std::int32_t startBroker(const char16_t* fileName, char16_t* channel) {
    if (fileName == nullptr || channel == nullptr) return -1;
    return guarded<std::int32_t>(-1, [&]() -> std::int32_t {
        std::u16string name;
        const int pidfd = host().startBroker(fileName, name);
        if (pidfd < 0) return -1;
        const std::size_t n = std::min<std::size_t>(name.size(), ZV_CHANNEL_CAPACITY - 1);
        std::copy_n(name.data(), n, channel);
        channel[n] = u'\0';
        return pidfd;
    });
}

}  // namespace

// These fill functions point each table entry at a wrapper above. Each wrapper checks for null
// arguments, and most turn an exception into the entry's failure value.
void fillPubSecTable(ZvPubSecTable& t) {
    t.registerHandler = registerHandler;
    t.unregisterHandler = unregisterHandler;
    t.nextChunk = nextChunk;
    t.openAppearances = openAppearances;
    t.appearanceCount = appearanceCount;
    t.appearanceName = appearanceName;
    t.closeAppearances = closeAppearances;
}

void fillDigSigTable(ZvDigSigTable& t) {
    t.layoutEntries = layoutEntries;
    t.wrapLayered = wrapLayered;
}

void fillFormsTable(ZvFormsTable& t) {
    t.widgetBorder = widgetBorder;
    t.widgetColors = widgetColors;
    t.runScript = runScript;
}

void fillSandboxTable(ZvSandboxTable& t) {
    t.canStartBroker = canStartBroker;
    t.startBroker = startBroker;
}

}  // namespace zv::host
