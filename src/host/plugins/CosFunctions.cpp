// The "Cos" and "PDModel" tables: PDF objects of open documents over qpdf.

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/CosObject.h"
#include "host/plugins/HostGuard.h"
#include "host/plugins/TableSet.h"

namespace zv::host {
namespace {

// Upper bound for arrayPut's index. Writing past the end pads with nulls, so this caps one call at
// about a million (1048576) appended items.
constexpr std::int32_t kMaxArrayIndex = 1 << 20;

PdfDocument* docOf(ZvDoc* doc) {
    // Only documents the host has open: a stale pointer is refused, not used.
    if (doc == nullptr || Host::current() == nullptr || !Host::current()->isOpen(doc)) return nullptr;
    // The handle is mapped back to its document only after the open check has passed.
    return PdfDocument::of(doc);
}

// The common path for every constructor: a document that is not open is refused, fn builds the
// handle, and the result is wrapped as an object of that document.
ZvObj* make(ZvDoc* doc, const std::function<QPDFObjectHandle(PdfDocument&)>& fn) {
    PdfDocument* d = docOf(doc);
    if (d == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&] { return d->wrap(fn(*d)); });
}

// A derived handle is wrapped in the same document as `like`, so values read out of an object stay
// tied to that object's document.
ZvObj* wrapLike(ZvObj* like, QPDFObjectHandle h) { return like->document->wrap(std::move(h)); }

// Names are accepted with or without the leading slash: "Type" and "/Type" both give "/Type". An
// empty string becomes "/".
std::string key(const char* k) { return k[0] == '/' ? std::string(k) : "/" + std::string(k); }

// On a stream, dictionary operations act on the stream's dictionary, so callers can treat streams
// and dictionaries alike.
QPDFObjectHandle dictOf(ZvObj* obj) {
    if (obj->handle.isStream()) return obj->handle.getDict();
    return obj->handle;
}

// Converts to 16.16 fixed point: 1.5 becomes 98304. Values beyond the type's range saturate, and
// NaN, which fails both comparisons, returns the minimum.
ZvFixed fixedFromFloat(float value) {
    const double scaled = std::round(static_cast<double>(value) * 65536.0);
    if (!(scaled > std::numeric_limits<ZvFixed>::min())) return std::numeric_limits<ZvFixed>::min();
    if (!(scaled < std::numeric_limits<ZvFixed>::max())) return std::numeric_limits<ZvFixed>::max();
    return static_cast<ZvFixed>(scaled);
}
// The division is done in double before narrowing, so 98304 gives exactly 1.5.
float floatFromFixed(ZvFixed value) { return static_cast<float>(value / 65536.0); }

std::int32_t type(const ZvObj* obj) {
    // Any kind not matched below, and a null object pointer, report the null type.
    if (obj == nullptr) return ZV_COS_NULL;
    return guarded<std::int32_t>(ZV_COS_NULL, [&]() -> std::int32_t {
        QPDFObjectHandle h = obj->handle;
        if (h.isInteger()) return ZV_COS_INTEGER;
        if (h.isReal()) return ZV_COS_REAL;
        if (h.isBool()) return ZV_COS_BOOLEAN;
        if (h.isName()) return ZV_COS_NAME;
        if (h.isString()) return ZV_COS_STRING;
        if (h.isArray()) return ZV_COS_ARRAY;
        if (h.isStream()) return ZV_COS_STREAM;
        if (h.isDictionary()) return ZV_COS_DICT;
        return ZV_COS_NULL;
    });
}

ZvObj* newNull(ZvDoc* doc) {
    return make(doc, [](PdfDocument&) { return QPDFObjectHandle::newNull(); });
}
ZvObj* newInteger(ZvDoc* doc, std::int32_t v) {
    return make(doc, [&](PdfDocument&) { return QPDFObjectHandle::newInteger(v); });
}
ZvObj* newReal(ZvDoc* doc, double v) {
    // NaN and infinities are refused before the document is touched. Finite values are kept to
    // four decimal places, so 0.123456 is stored as 0.1235.
    if (!std::isfinite(v)) return nullptr;
    return make(doc, [&](PdfDocument&) { return QPDFObjectHandle::newReal(v, 4); });
}
// The 16.16 value 98304 becomes the real 1.5.
ZvObj* newFixed(ZvDoc* doc, ZvFixed v) { return newReal(doc, v / 65536.0); }
ZvObj* newBoolean(ZvDoc* doc, ZvBool v) {
    return make(doc, [&](PdfDocument&) { return QPDFObjectHandle::newBool(v != 0); });
}
ZvObj* newName(ZvDoc* doc, const char* name) {
    if (name == nullptr) return nullptr;
    return make(doc, [&](PdfDocument&) { return QPDFObjectHandle::newName(key(name)); });
}
// Strings are raw bytes and may contain zeros. A null pointer is allowed only with length 0, which
// gives an empty string.
ZvObj* newString(ZvDoc* doc, const void* bytes, std::size_t length) {
    if (bytes == nullptr && length != 0) return nullptr;
    return make(doc, [&](PdfDocument&) {
        return QPDFObjectHandle::newString(std::string(static_cast<const char*>(bytes), length));
    });
}
ZvObj* newArray(ZvDoc* doc) {
    return make(doc, [](PdfDocument&) { return QPDFObjectHandle::newArray(); });
}
ZvObj* newDict(ZvDoc* doc) {
    return make(doc, [](PdfDocument&) { return QPDFObjectHandle::newDictionary(); });
}
ZvObj* newStream(ZvDoc* doc, const void* data, std::size_t length, ZvObj* dict) {
    if (data == nullptr && length != 0) return nullptr;
    return make(doc, [&](PdfDocument& d) {
        // Stream creation in copyObject is preceded by the same call.
        d.reserveObjectNumbers();
        QPDFObjectHandle stream =
            QPDFObjectHandle::newStream(&d.qpdf(), std::string(static_cast<const char*>(data), length));
        // Keys of the given dictionary are copied except /Length, so the new stream's own length
        // is not overwritten; a dict that is not a dictionary is ignored.
        if (dict != nullptr && dict->handle.isDictionary()) {
            QPDFObjectHandle target = stream.getDict();
            for (const auto& k : dict->handle.getKeys())
                if (k != "/Length") target.replaceKey(k, dict->handle.getKey(k));
        }
        return stream;
    });
}

// A missing key, or an object that is neither a dictionary nor a stream, yields a wrapped null
// object rather than a null pointer.
ZvObj* dictGet(ZvObj* obj, const char* k) {
    if (obj == nullptr || k == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&] {
        QPDFObjectHandle d = dictOf(obj);
        return wrapLike(obj, d.isDictionary() ? d.getKey(key(k)) : QPDFObjectHandle::newNull());
    });
}
ZvBool dictKnown(ZvObj* obj, const char* k) {
    if (obj == nullptr || k == nullptr) return 0;
    return guarded<ZvBool>(0, [&] {
        QPDFObjectHandle d = dictOf(obj);
        return d.isDictionary() && d.hasKey(key(k)) ? 1 : 0;
    });
}
ZvBool dictPut(ZvObj* obj, const char* k, ZvObj* value) {
    if (obj == nullptr || k == nullptr || value == nullptr) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        // Putting into anything but a dictionary or a stream's dictionary returns 0 and changes
        // nothing.
        QPDFObjectHandle d = dictOf(obj);
        if (!d.isDictionary()) return 0;
        d.replaceKey(key(k), value->handle);
        return 1;
    });
}
ZvBool dictRemove(ZvObj* obj, const char* k) {
    if (obj == nullptr || k == nullptr) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        QPDFObjectHandle d = dictOf(obj);
        if (!d.isDictionary()) return 0;
        d.removeKey(key(k));
        return 1;
    });
}
std::int32_t arrayLength(ZvObj* obj) {
    if (obj == nullptr) return 0;
    // Anything but an array reports length 0.
    return guarded<std::int32_t>(0, [&] { return obj->handle.isArray() ? obj->handle.getArrayNItems() : 0; });
}
ZvObj* arrayGet(ZvObj* obj, std::int32_t index) {
    if (obj == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&] {
        QPDFObjectHandle h = obj->handle;
        // A negative or out-of-range index gives a wrapped null, as dictGet does for a missing
        // key.
        if (!h.isArray() || index < 0 || index >= h.getArrayNItems()) return wrapLike(obj, QPDFObjectHandle::newNull());
        return wrapLike(obj, h.getArrayItem(index));
    });
}
ZvBool arrayPut(ZvObj* obj, std::int32_t index, ZvObj* value) {
    if (obj == nullptr || value == nullptr || index < 0 || index > kMaxArrayIndex) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        // Putting at index 5 of a 2-item array appends nulls until there are 6 items, then
        // replaces item 5 with the value.
        QPDFObjectHandle h = obj->handle;
        if (!h.isArray()) return 0;
        while (h.getArrayNItems() <= index) h.appendItem(QPDFObjectHandle::newNull());
        h.setArrayItem(index, value->handle);
        return 1;
    });
}
std::int32_t integerValue(ZvObj* obj) {
    if (obj == nullptr) return 0;
    return guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (obj->handle.isInteger()) {
            const long long v = obj->handle.getIntValue();
            // Integers saturate to 32 bits: 5000000000 gives 2147483647.
            return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        }
        if (obj->handle.isNumber()) {
            const double v = obj->handle.getNumericValue();
            // Reals are clamped, then truncated toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN
            // and infinities give 0.
            return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
        }
        return 0;
    });
}
double realValue(ZvObj* obj) {
    if (obj == nullptr) return 0;
    // Only numbers answer; any other kind reads as 0.0.
    return guarded<double>(0, [&] { return obj->handle.isNumber() ? obj->handle.getNumericValue() : 0.0; });
}
ZvBool booleanValue(ZvObj* obj) {
    if (obj == nullptr) return 0;
    return guarded<ZvBool>(0, [&] { return obj->handle.isBool() && obj->handle.getBoolValue() ? 1 : 0; });
}
const char* nameValue(ZvObj* obj) {
    if (obj == nullptr) return nullptr;
    return guarded<const char*>(nullptr, [&]() -> const char* {
        if (!obj->handle.isName()) return nullptr;
        // The name is returned without its slash from obj->scratch. The pointer lasts until
        // nameValue, stringValue or streamRead rewrites that object's scratch.
        obj->scratch = obj->handle.getName().substr(1);
        return obj->scratch.c_str();
    });
}
const void* stringValue(ZvObj* obj, std::size_t* length) {
    if (obj == nullptr || length == nullptr) return nullptr;
    return guarded<const void*>(nullptr, [&]() -> const void* {
        if (!obj->handle.isString()) return nullptr;
        // The bytes are copied into scratch with embedded zeros kept; *length gives their count,
        // since the data has no terminator to rely on.
        obj->scratch = obj->handle.getStringValue();
        *length = obj->scratch.size();
        return obj->scratch.data();
    });
}
ZvObj* streamDict(ZvObj* obj) {
    if (obj == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&]() -> ZvObj* {
        if (!obj->handle.isStream()) return nullptr;
        return wrapLike(obj, obj->handle.getDict());
    });
}
std::size_t streamRead(ZvObj* obj, std::size_t offset, void* buffer, std::size_t capacity) {
    if (obj == nullptr || buffer == nullptr) return 0;
    return guarded<std::size_t>(0, [&]() -> std::size_t {
        if (!obj->handle.isStream()) return 0;
        // Decoded once per handle; block readers come back with growing offsets.
        if (offset == 0 || obj->scratch.empty()) {
            std::shared_ptr<Buffer> data = obj->handle.getStreamData(qpdf_dl_generalized);
            obj->scratch.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        // An offset at or past the end returns 0, which tells a block reader it has finished. The
        // last block may be shorter than capacity. A stream that decodes to nothing is decoded
        // again on every call, since scratch stays empty.
        if (offset >= obj->scratch.size()) return 0;
        const std::size_t n = std::min(capacity, obj->scratch.size() - offset);
        std::memcpy(buffer, obj->scratch.data() + offset, n);
        return n;
    });
}
ZvObj* copyObject(ZvObj* obj) {
    if (obj == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&]() -> ZvObj* {
        // A stream is copied as a new stream holding its decoded data, so /Filter and /DecodeParms
        // are dropped along with /Length; other keys are copied as they are.
        if (obj->handle.isStream()) {
            PdfDocument& d = *obj->document;
            d.reserveObjectNumbers();
            std::shared_ptr<Buffer> data = obj->handle.getStreamData(qpdf_dl_generalized);
            QPDFObjectHandle copy = QPDFObjectHandle::newStream(
                &d.qpdf(), std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
            QPDFObjectHandle from = obj->handle.getDict();
            for (const auto& k : from.getKeys())
                if (k != "/Length" && k != "/Filter" && k != "/DecodeParms")
                    copy.getDict().replaceKey(k, from.getKey(k));
            return wrapLike(obj, copy);
        }
        // Other objects get a shallow copy, in which only the top level is copied.
        return wrapLike(obj, obj->handle.shallowCopy());
    });
}
// True when the handle refers to a numbered object in the file rather than a direct value.
ZvBool isIndirect(ZvObj* obj) { return obj != nullptr && obj->handle.isIndirect() ? 1 : 0; }

std::int32_t pageCount(ZvDoc* doc) {
    PdfDocument* d = docOf(doc);
    return d == nullptr ? 0 : guarded<std::int32_t>(0, [&] { return d->pageCount(); });
}
ZvObj* page(ZvDoc* doc, std::int32_t index) {
    PdfDocument* d = docOf(doc);
    if (d == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&]() -> ZvObj* {
        QPDFObjectHandle p = d->page(index);
        // A page is returned only when the document's handle for it is a dictionary; otherwise the
        // result is null.
        return p.isDictionary() ? d->wrap(p) : nullptr;
    });
}
ZvObj* widgetFromObject(ZvObj* obj) {
    if (obj == nullptr) return nullptr;
    return guarded<ZvObj*>(nullptr, [&]() -> ZvObj* {
        // The same wrapper is returned, not a new one, when obj is a dictionary whose /Subtype is
        // /Widget.
        if (!obj->handle.isDictionary() || !obj->handle.getKey("/Subtype").isNameAndEquals("/Widget")) return nullptr;
        return obj;
    });
}
ZvBool annotRect(ZvObj* obj, ZvFixedRect* rect) {
    if (obj == nullptr || rect == nullptr) return 0;
    return guarded<ZvBool>(0, [&]() -> ZvBool {
        QPDFObjectHandle r = obj->handle.isDictionary() ? obj->handle.getKey("/Rect") : QPDFObjectHandle();
        // The rectangle must hold exactly four numbers. Corners in either order are sorted, so
        // [100 200 50 80] gives left 50, bottom 80, right 100, top 200. Each value passes through
        // float before the fixed conversion.
        if (!r.isArray() || r.getArrayNItems() != 4) return 0;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            if (!r.getArrayItem(i).isNumber()) return 0;
            v[i] = r.getArrayItem(i).getNumericValue();
        }
        rect->left = fixedFromFloat(static_cast<float>(std::min(v[0], v[2])));
        rect->right = fixedFromFloat(static_cast<float>(std::max(v[0], v[2])));
        rect->bottom = fixedFromFloat(static_cast<float>(std::min(v[1], v[3])));
        rect->top = fixedFromFloat(static_cast<float>(std::max(v[1], v[3])));
        return 1;
    });
}

}  // namespace

// Each slot gets the function of the same name above.
void fillCosTable(ZvCosTable& t) {
    t.type = type;
    t.newNull = newNull;
    t.newInteger = newInteger;
    t.newFixed = newFixed;
    t.newReal = newReal;
    t.newBoolean = newBoolean;
    t.newName = newName;
    t.newString = newString;
    t.newArray = newArray;
    t.newDict = newDict;
    t.newStream = newStream;
    t.dictGet = dictGet;
    t.dictKnown = dictKnown;
    t.dictPut = dictPut;
    t.dictRemove = dictRemove;
    t.arrayLength = arrayLength;
    t.arrayGet = arrayGet;
    t.arrayPut = arrayPut;
    t.integerValue = integerValue;
    t.realValue = realValue;
    t.booleanValue = booleanValue;
    t.nameValue = nameValue;
    t.stringValue = stringValue;
    t.streamDict = streamDict;
    t.streamRead = streamRead;
    t.copyObject = copyObject;
    t.isIndirect = isIndirect;
    t.fixedFromFloat = fixedFromFloat;
    t.floatFromFixed = floatFromFixed;
}

void fillModelTable(ZvModelTable& t) {
    t.pageCount = pageCount;
    t.page = page;
    t.widgetFromObject = widgetFromObject;
    t.annotRect = annotRect;
}

}  // namespace zv::host
