/*
 * Decides whether objects from two qpdf revisions of one file hold the same thing. sameContentAt
 * compares by type code and value and recurses through arrays and dictionaries. sameMemberAt stops
 * that recursion at any indirect reference and compares only its number and generation, so a
 * comparison never follows one object into another and reference cycles cannot loop. changedKeys
 * uses sameMember to list the dictionary keys that differ.
 */
#include "host/validation/ObjectComparison.h"

#include <qpdf/Buffer.hh>

#include <cstring>
#include <memory>
#include <set>

namespace zv::host {
namespace {

// Deeper direct nesting than qpdf itself parses means something is wrong.
constexpr int kMaxDepth = 512;

// The raw, still encoded stream bytes are compared: sizes first, then memcmp only when there are
// bytes to compare.
bool sameData(QPDFObjectHandle a, QPDFObjectHandle b) {
    std::shared_ptr<Buffer> x = a.getRawStreamData();
    std::shared_ptr<Buffer> y = b.getRawStreamData();
    return x->getSize() == y->getSize() &&
           (x->getSize() == 0 || std::memcmp(x->getBuffer(), y->getBuffer(), x->getSize()) == 0);
}

bool sameMemberAt(QPDFObjectHandle a, QPDFObjectHandle b, int depth);

bool sameDictionary(QPDFObjectHandle a, QPDFObjectHandle b, int depth) {
    const std::set<std::string> keys = a.getKeys();
    // The key sets must match exactly, so a key present on one side only fails here before any
    // value is compared.
    if (keys != b.getKeys()) return false;
    for (const std::string& key : keys)
        if (!sameMemberAt(a.getKey(key), b.getKey(key), depth + 1)) return false;
    return true;
}

bool sameContentAt(QPDFObjectHandle a, QPDFObjectHandle b, int depth) {
    // Past 512 nested levels the objects count as different rather than being compared further.
    if (depth > kMaxDepth) return false;
    const qpdf_object_type_e type = a.getTypeCode();
    if (type != b.getTypeCode()) return false;
    switch (type) {
        case ::ot_null:
            return true;
        case ::ot_boolean:
            return a.getBoolValue() == b.getBoolValue();
        case ::ot_integer:
            return a.getIntValue() == b.getIntValue();
        case ::ot_name:
            return a.getName() == b.getName();
        case ::ot_string:
            return a.getStringValue() == b.getStringValue();
        case ::ot_array: {
            const int n = a.getArrayNItems();
            if (n != b.getArrayNItems()) return false;
            for (int i = 0; i < n; ++i)
                if (!sameMemberAt(a.getArrayItem(i), b.getArrayItem(i), depth + 1)) return false;
            return true;
        }
        case ::ot_dictionary:
            return sameDictionary(a, b, depth);
        case ::ot_stream:
            return sameDictionary(a.getDict(), b.getDict(), depth) && sameData(a, b);
        default:
            // The remaining types, reals among them, are compared by their unparsed text.
            return a.unparse() == b.unparse();
    }
}

bool sameMemberAt(QPDFObjectHandle a, QPDFObjectHandle b, int depth) {
    // A reference equals only another reference with the same number and generation, and never
    // equals a direct value with the same content.
    if (a.isIndirect() || b.isIndirect()) return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
    return sameContentAt(a, b, depth);
}

}  // namespace

bool sameContent(QPDFObjectHandle a, QPDFObjectHandle b) { return sameContentAt(a, b, 0); }

bool sameMember(QPDFObjectHandle a, QPDFObjectHandle b) { return sameMemberAt(a, b, 0); }

std::vector<std::string> changedKeys(QPDFObjectHandle before, QPDFObjectHandle after) {
    std::vector<std::string> out;
    const bool streams = before.isStream() && after.isStream();
    // Data is compared only when both sides are streams; a stream that became a plain dictionary
    // shows up through its keys alone.
    const bool dataChanged = streams && !sameData(before, after);
    if (before.isStream()) before = before.getDict();
    if (after.isStream()) after = after.getDict();
    std::set<std::string> keys;
    if (before.isDictionary()) keys = before.getKeys();
    if (after.isDictionary())
        for (const std::string& key : after.getKeys()) keys.insert(key);
    for (const std::string& key : keys) {
        // A side that is not a dictionary gives null for every key. Example: before {/A 1 /B 2}
        // and after {/A 1 /C 3} give B then C, in the set's sorted order.
        const QPDFObjectHandle a = before.isDictionary() ? before.getKey(key) : QPDFObjectHandle::newNull();
        const QPDFObjectHandle b = after.isDictionary() ? after.getKey(key) : QPDFObjectHandle::newNull();
        if (!sameMember(a, b)) out.push_back(key);
    }
    if (dataChanged) out.push_back("stream data");
    return out;
}

}  // namespace zv::host
