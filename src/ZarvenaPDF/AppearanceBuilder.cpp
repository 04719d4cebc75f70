/*
 * Builds the appearance stream of a signature widget through the host API. BuildContentXObject
 * turns the engine's appearance entries into a linked chain of layout entries and has the host lay
 * them out in a box. An image entry is kept out of the chain; InsertLogoImage then reads that
 * picture through the core, adds it as an image resource and puts its placement operators before
 * the laid-out content. CreateAppearance takes the widget's border, colours and geometry, wraps
 * the content in a layered request, and MakeFormXObject marks the result as a Form XObject.
 * Without content CreateAppearance stores kNoContent in engine.lastError and returns -2; otherwise
 * it returns 1.
 */
#include "ZarvenaPDF/AppearanceBuilder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ZarvenaPDF/CAlertNote.h"
#include "ZarvenaPDF/JpegCheck.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/PdfNumber.h"
#include "ZarvenaPDF/WidgetGeometry.h"
#include "contracts/MessageCodes.h"

namespace zv::plugin {
namespace {

// The form stream is copied in chunks of this size, and a read shorter than a chunk ends the copy.
constexpr std::size_t kReadBlock = 2048;
// Stored in engine.lastError whenever CreateAppearance yields no appearance.
constexpr char16_t kNoContent[] = u"Ошибка при создании настраиваемого отображения подписи.";

// Host texts lent to the layout and destroyed after it.
class LayoutTexts {
public:
    explicit LayoutTexts(IHostApi& host) : host_(host) {}
    // Texts are destroyed only when this object leaves scope, so in BuildContentXObject they stay
    // alive until layoutEntries has used them.
    ~LayoutTexts() {
        for (ZvText* t : texts_) host_.destroyText(t);
    }
    // Copying would destroy the same texts twice.
    LayoutTexts(const LayoutTexts&) = delete;
    LayoutTexts& operator=(const LayoutTexts&) = delete;
    // Null is skipped, so a failed conversion can be passed straight through; the text itself is
    // returned unchanged.
    ZvText* add(ZvText* text) {
        if (text != nullptr) texts_.push_back(text);
        return text;
    }

private:
    IHostApi& host_;
    std::vector<ZvText*> texts_;
};

// Whole points go through float into the host's fixed-point form.
ZvFixed fixedOf(IHostApi& host, std::int32_t points) { return host.fixedFromFloat(static_cast<float>(points)); }

// Values fill indices 0, 1, 2, ... in the order given.
ZvObj* numberArray(IHostApi& host, ZvDoc* document, std::initializer_list<std::int32_t> values) {
    ZvObj* array = host.newArray(document);
    std::int32_t i = 0;
    for (std::int32_t v : values) host.arrayPut(array, i++, host.newInteger(document, v));
    return array;
}

// A stream entry's operators as a stream of its own, for the layout.
ZvObj* entryStream(IHostApi& host, ZvDoc* document, const AppearanceEntry& e) {
    ZvObj* dict = host.newDictObject(document);
    host.dictPut(dict, "Type", host.newName(document, "XObject"));
    host.dictPut(dict, "Subtype", host.newName(document, "Image"));
    host.dictPut(dict, "ColorSpace", host.newName(document, "DeviceRGB"));
    host.dictPut(dict, "BitsPerComponent", host.newInteger(document, 8));
    host.dictPut(dict, "Name", host.newName(document, "X"));
    // Length counts the bytes of e.text, which is also the stream's data.
    host.dictPut(dict, "Length", host.newInteger(document, static_cast<std::int32_t>(e.text.size())));
    host.dictPut(dict, "BBox", numberArray(host, document, {e.left, e.bottom, e.right, e.top}));
    return host.newStream(document, e.text.data(), e.text.size(), dict);
}

// Asks for the size with a null buffer first, then reads into a buffer of that size.
bool readFile(zv::core::IPdfCore& core, const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::uint32_t size = 0;
    if (!core.ReadFileData(path.c_str(), nullptr, &size)) return false;
    // One byte longer, zeroed: the data never run into foreign memory.
    bytes.assign(static_cast<std::size_t>(size) + 1, 0);
    if (!core.ReadFileData(path.c_str(), bytes.data(), &size)) return false;
    // Trims to the count the second call reports, which drops the extra zero byte when both calls
    // agree.
    bytes.resize(size);
    return true;
}

}  // namespace

// Scales the picture by one factor so that it fits both the entry's width and its height, and
// anchors it at the entry's lower-left corner. For example, a 200 by 100 entry and a 400 by 100
// picture give s = min(0.5, 1.0) = 0.5, so the picture is drawn 200 by 50. The outer q/Q pair
// clips to that rectangle, and the cm operator stretches the unit image to it. w and h must not be
// zero; InsertLogoImage checks this before calling.
std::string logoPlacement(const AppearanceEntry& e, std::uint32_t w, std::uint32_t h) {
    const float s = std::min(static_cast<float>(e.right - e.left) / static_cast<float>(w),
                             static_cast<float>(e.top - e.bottom) / static_cast<float>(h));
    const double sw = static_cast<double>(s * static_cast<float>(w));
    const double sh = static_cast<double>(s * static_cast<float>(h));
    const std::string l = fixed4(e.left), b = fixed4(e.bottom);
    return "q\n" + l + ' ' + b + ' ' + fixed4(sw) + ' ' + fixed4(sh) + " re\nW*\nn\nq\n" + fixed4(sw) + " 0 0 " +
           fixed4(sh) + ' ' + l + ' ' + b + " cm\n/Im0 Do\nQ\nQ\n";
}

// Returns nullptr when the form has no Resources, when the file or its size cannot be read, when
// the size is zero, when the bytes are not a complete JPEG, or when a new object cannot be made.
// Otherwise it returns a new stream and leaves the form's own data alone.
ZvObj* InsertLogoImage(PluginState& state, ZvDoc* document, ZvObj* form, const AppearanceEntry& entry) {
    IHostApi& host = state.hostApi();
    if (form == nullptr || !host.dictHas(form, "Resources")) return nullptr;
    ZvObj* resources = host.dictGet(form, "Resources");
    if (ZvObj* procSet = host.dictGet(resources, "ProcSet"); host.cosType(procSet) == ZV_COS_ARRAY)
        host.arrayPut(procSet, 10, host.newName(document, "ImageC"));

    std::vector<std::uint8_t> bytes;
    std::uint32_t w = 0, h = 0;
    // For an image entry, entry.text holds the file path.
    if (!readFile(*state.core, entry.text, bytes) || !state.core->GetImageSize(entry.text.c_str(), &w, &h))
        return nullptr;
    // The bytes go in unchanged as a DCT-encoded picture: anything but a whole
    // JPEG would be an image no reader can show.
    if (w == 0 || h == 0 || !isCompleteJpeg(bytes)) return nullptr;

    ZvObj* imageDict = host.newDictObject(document);
    host.dictPut(imageDict, "Type", host.newName(document, "XObject"));
    host.dictPut(imageDict, "Subtype", host.newName(document, "Image"));
    // A grey or CMYK picture drawn as RGB would be garbled: the colour space
    // follows the picture's own component count.
    host.dictPut(imageDict, "ColorSpace", host.newName(document, jpegColorSpace(jpegComponents(bytes).value_or(3))));
    host.dictPut(imageDict, "BitsPerComponent", host.newInteger(document, 8));
    host.dictPut(imageDict, "Filter", host.newName(document, "DCTDecode"));
    host.dictPut(imageDict, "Height", host.newInteger(document, static_cast<std::int32_t>(h)));
    host.dictPut(imageDict, "Width", host.newInteger(document, static_cast<std::int32_t>(w)));
    ZvObj* image = host.newStream(document, bytes.data(), bytes.size(), imageDict);
    if (image == nullptr) return nullptr;
    // Added beside what the layout may have put there, never in place of it.
    ZvObj* xobjects = host.dictGet(resources, "XObject");
    // A missing XObject entry, or one that is not a dictionary, is replaced by a new dictionary.
    if (host.cosType(xobjects) != ZV_COS_DICT) {
        xobjects = host.newDictObject(document);
        host.dictPut(resources, "XObject", xobjects);
    }
    // The name matches the "/Im0 Do" that logoPlacement writes.
    host.dictPut(xobjects, "Im0", image);

    // The placement comes first, so the laid-out content is drawn over the picture.
    std::string content = logoPlacement(entry, w, h);
    char block[kReadBlock];
    // When the form's length is an exact multiple of the chunk size, one final read returns 0 and
    // ends the loop.
    for (std::size_t offset = 0;;) {
        const std::size_t n = host.streamRead(form, offset, block, sizeof block);
        content.append(block, n);
        offset += n;
        if (n < sizeof block) break;
    }
    // The copy describes decoded data: no filter may stay on it.
    ZvObj* dict = host.copyObject(host.streamDict(form));
    if (dict == nullptr) return nullptr;
    host.dictRemove(dict, "Filter");
    host.dictRemove(dict, "DecodeParms");
    return host.newStream(document, content.data(), content.size(), dict);
}

// Returns nullptr when there are no entries. When several image entries exist, only the last one
// is drawn. If the image cannot be inserted, CAlertNote is thrown rather than nullptr returned.
ZvObj* BuildContentXObject(PluginState& state, ZvDoc* document, const CHandlerEngine& engine, ZvObj* widget,
                           const ZvFixedRect& box) {
    IHostApi& host = state.hostApi();
    const std::vector<AppearanceEntry>& entries = engine.appearance.entries();
    if (entries.empty()) return nullptr;

    LayoutTexts texts(host);
    std::vector<std::unique_ptr<ZvLayoutEntry>> chain;
    const AppearanceEntry* image = nullptr;
    for (const AppearanceEntry& e : entries) {
        if (e.special != 0 && e.specialKind == SpecialImage) {
            image = &e;
            continue;
        }
        // Each entry is owned by the chain vector, and entries are linked through raw next
        // pointers. Because each entry is held by unique_ptr, their addresses stay valid as the
        // vector grows.
        auto layout = std::make_unique<ZvLayoutEntry>();
        layout->box =
            ZvFixedRect{fixedOf(host, e.left), fixedOf(host, e.top), fixedOf(host, e.right), fixedOf(host, e.bottom)};
        layout->opacity = 1.0f;
        if (e.special == 0) {
            layout->text = texts.add(host.textFromCyrillic(e.text));
            // A font size of -1 is passed to the layout as 0.
            layout->fontSize = e.fontSize == -1 ? 0 : fixedOf(host, e.fontSize);
        } else {
            layout->stream = entryStream(host, document, e);
        }
        if (!chain.empty()) chain.back()->next = layout.get();
        chain.push_back(std::move(layout));
    }

    ZvColors colors{};
    host.widgetColors(widget, colors);
    ZvLayoutRequest request{};
    const std::string& font = engine.appearance.fontName();
    // An empty font name falls back to Helvetica.
    request.font = host.atomFromText(font.empty() ? "Helvetica" : font.c_str());
    request.fallbackFont = ZV_NULL_ATOM;
    request.scalePercent = 100.0f;
    request.xFactor = 1.0f;
    request.yFactor = 1.0f;
    request.flags = ZV_LAYOUT_AUTOSIZE | ZV_LAYOUT_WRAP;
    request.colors = colors;
    ZvObj* content =
        host.layoutEntries(document, request, sizeof request, chain.empty() ? nullptr : chain.front().get(), box);
    // The picture is added only when the layout has produced content to put it beside.
    if (image != nullptr && content != nullptr) {
        content = InsertLogoImage(state, document, content, *image);
        if (content == nullptr) throw CAlertNote(catalogueText(state, zv::core::MsgImageError));
    }
    return content;
}

// A null object or a non-stream is returned unchanged. An existing Matrix is kept; otherwise the
// identity matrix is written.
ZvObj* MakeFormXObject(PluginState& state, ZvDoc* document, ZvObj* stream) {
    IHostApi& host = state.hostApi();
    if (stream == nullptr || host.cosType(stream) != ZV_COS_STREAM) return stream;
    host.dictPut(stream, "Type", host.newName(document, "XObject"));
    host.dictPut(stream, "Subtype", host.newName(document, "Form"));
    host.dictPut(stream, "FormType", host.newInteger(document, 1));
    if (!host.dictHas(stream, "Matrix")) {
        ZvObj* matrix = host.newArray(document);
        const ZvFixed values[] = {ZV_FIXED_ONE, 0, 0, ZV_FIXED_ONE, 0, 0};
        for (std::int32_t i = 0; i < 6; ++i) host.arrayPut(matrix, i, host.newFixed(document, values[i]));
        host.dictPut(stream, "Matrix", matrix);
    }
    return stream;
}

std::int32_t CreateAppearance(PluginState& state, CHandlerEngine& engine, ZvObj** appearance,
                              const ZvAppearanceRequest& request) {
    IHostApi& host = state.hostApi();
    ZvBorder border{};
    ZvColors colors{};
    host.widgetBorder(request.widget, border);
    host.widgetColors(request.widget, colors);
    const WidgetGeometry field = widgetGeometry(host, request.widget);
    const LayoutFrame frame = layoutFrame(field);

    // The box spans from the origin to the frame's top and right edges.
    const ZvFixedRect box{0, frame.top, frame.right, 0};
    ZvObj* content = BuildContentXObject(state, request.document, engine, request.widget, box);
    const auto noContent = [&] {
        engine.lastError = std::u16string(kNoContent);
        return std::int32_t{-2};
    };
    if (content == nullptr) return noContent();

    ZvLayeredRequest layered{};
    layered.size = sizeof layered;
    layered.document = request.document;
    layered.existing = nullptr;
    for (ZvFixedMatrix& m : layered.matrices) m = ZvFixedMatrix{ZV_FIXED_ONE, 0, 0, ZV_FIXED_ONE, 0, 0};
    layered.content = content;
    layered.colors = colors;
    layered.border = border;
    layered.width = field.width;
    layered.height = field.height;
    layered.rotation = frame.rotation;
    layered.flags[0] = layered.flags[1] = layered.flags[2] = 1;
    ZvObj* result = MakeFormXObject(state, request.document, host.wrapLayered(layered));
    // A missing appearance is a failure, not a success with nothing in it.
    if (result == nullptr) return noContent();
    // If appearance is null, the result is not stored, yet 1 is still returned.
    if (appearance != nullptr) *appearance = result;
    return 1;
}

}  // namespace zv::plugin
