/*
 * Compares a signed revision with the final one and sorts every object RevisionDiff reports as
 * touched into a ModificationClass, with a short phrase. classify requires both trailers to keep
 * the same indirect /Root, builds both field trees, then runs the page, catalogue, form and field
 * checks. Each check records findings through add and marks the objects it explains through
 * account. checkUnexplained must run last: it reports every redefined or freed object that no
 * check accounted for. Every walk is depth-limited and tracks visited objects, so cyclic or very
 * deep structures end.
 */
#include "host/validation/ChangeClassifier.h"

#include <algorithm>
#include <utility>

#include "host/validation/ObjectComparison.h"

namespace zv::host {
namespace {

using Handle = QPDFObjectHandle;
using Kind = ModificationClass;

// Deeper field trees than this are hostile; qpdf's own form helper stops
// earlier still.
constexpr int kMaxFieldDepth = 32;

// Looks inside a stream's dictionary, and yields null for anything that is not a dictionary, so
// chained lookups such as key(key(root, "/AcroForm"), "/Fields") never fail on a missing level.
Handle key(Handle h, const std::string& name) {
    if (h.isStream()) h = h.getDict();
    return h.isDictionary() ? h.getKey(name) : Handle::newNull();
}

// A missing or non-array /Kids or /Annots iterates as empty.
std::vector<Handle> items(Handle array) { return array.isArray() ? array.getArrayAsVector() : std::vector<Handle>{}; }

bool isWidget(Handle annotation) { return key(annotation, "/Subtype").isNameAndEquals("/Widget"); }

// One-based for messages: index 0 gives "page 1".
std::string pageName(int index) { return "page " + std::to_string(index + 1); }

std::string objectName(QPDFObjGen id) {
    return "object " + std::to_string(id.getObj()) + " " + std::to_string(id.getGen());
}

// The indirect objects that make up an annotation's appearance: the /AP
// dictionary, its /N, /D and /R entries and their states.
std::vector<QPDFObjGen> appearanceObjects(Handle annotation) {
    // For /N << /On 12 0 R /Off 13 0 R >>, both state streams are collected, along with /AP and /N
    // themselves when those are indirect.
    std::vector<QPDFObjGen> out;
    Handle ap = key(annotation, "/AP");
    if (ap.isIndirect()) out.push_back(ap.getObjGen());
    if (!ap.isDictionary()) return out;
    for (const char* which : {"/N", "/D", "/R"}) {
        Handle entry = ap.getKey(which);
        if (entry.isIndirect()) out.push_back(entry.getObjGen());
        if (!entry.isDictionary()) continue;  // a stream, or nothing
        for (const std::string& state : entry.getKeys())
            if (Handle s = entry.getKey(state); s.isIndirect()) out.push_back(s.getObjGen());
    }
    return out;
}

}  // namespace

// Only references are stored, so both QPDF objects and the diff must outlive the classifier.
ChangeClassifier::ChangeClassifier(QPDF& signedRevision, QPDF& finalRevision, const RevisionDiff& diff)
    : before_(signedRevision), after_(finalRevision), diff_(diff) {}

void ChangeClassifier::add(Kind kind, std::string change) { findings_.push_back({kind, std::move(change)}); }

// Direct objects have no object id of their own, so only indirect ones can count as touched.
bool ChangeClassifier::touched(Handle h) const { return h.isIndirect() && diff_.touched(h.getObjGen()); }

void ChangeClassifier::forEachTouched(Handle start, const std::set<std::string>& skip, std::set<QPDFObjGen>& seen,
                                      const std::function<void(QPDFObjGen)>& onTouched) {
    // An explicit stack rather than recursion, so deeply nested objects cannot exhaust the call
    // stack. The caller owns seen, and passing the same set across calls reports a shared object
    // only once.
    std::vector<Handle> stack{std::move(start)};
    while (!stack.empty()) {
        Handle h = std::move(stack.back());
        stack.pop_back();
        if (h.isIndirect()) {
            const QPDFObjGen id = h.getObjGen();
            // Already visited: this stops cycles such as /Parent links. A touched object is still
            // descended into, so touched objects beneath it are reported too.
            if (!seen.insert(id).second) continue;
            if (diff_.touched(id)) onTouched(id);
        }
        // Only the stream's dictionary is walked, not its data.
        if (h.isStream()) h = h.getDict();
        if (h.isDictionary()) {
            for (const std::string& k : h.getKeys())
                if (skip.count(k) == 0) stack.push_back(h.getKey(k));
        } else if (h.isArray()) {
            for (Handle& item : h.getArrayAsVector()) stack.push_back(std::move(item));
        }
    }
}

std::vector<ModificationFinding> ChangeClassifier::classify() {
    // Clears earlier findings so a second call does not repeat them.
    findings_.clear();
    Handle trailerBefore = before_.getTrailer(), trailerAfter = after_.getTrailer();
    rootBefore_ = trailerBefore.getKey("/Root");
    rootAfter_ = trailerAfter.getKey("/Root");
    // Without the same catalogue object on both sides, nothing else can be compared, so this
    // single Other finding ends the run.
    if (!rootBefore_.isIndirect() || !rootAfter_.isIndirect() || !(rootBefore_.getObjGen() == rootAfter_.getObjGen())) {
        add(Kind::Other, "the trailer's /Root changed");
        return findings_;
    }
    if (!sameMember(trailerBefore.getKey("/Encrypt"), trailerAfter.getKey("/Encrypt")))
        add(Kind::Other, "the trailer's /Encrypt changed");
    // Viewers rewrite the document information (/ModDate) with every save;
    // it shows nothing of the document, so it weighs like validation data.
    if (!sameMember(trailerBefore.getKey("/Info"), trailerAfter.getKey("/Info")))
        add(Kind::Revalidation, "document information changed");
    std::set<QPDFObjGen> seen;
    // Each touched object reachable from the signed /Info is accounted for and weighed like
    // validation data, as the comment above explains.
    forEachTouched(trailerBefore.getKey("/Info"), {}, seen, [&](QPDFObjGen id) {
        account(id);
        add(Kind::Revalidation, "document information changed");
    });

    // Built before the checks, because checkAnnotations needs fieldsAfter_ to recognise widgets of
    // new signature fields.
    fieldsBefore_ = fieldTree(rootBefore_);
    fieldsAfter_ = fieldTree(rootAfter_);
    checkPages();
    checkCatalogue();
    checkForm();
    checkFields();
    checkUnexplained();
    return findings_;
}

ChangeClassifier::FieldTree ChangeClassifier::fieldTree(Handle root) {
    FieldTree tree;
    // Each node starts as a copy of its parent, which is how type, flags, name and signedValue are
    // inherited. A parent "form" with a child /T "a" gives "form.a", and a widget without /T keeps
    // "form".
    auto walk = [&](auto&& self, Handle node, const FieldNode& parent, int depth) -> void {
        if (!node.isDictionary() || !node.isIndirect() || depth > kMaxFieldDepth) return;
        // The first path to reach a node wins. Because a node is stored before its kids are
        // visited, a /Kids cycle stops here.
        if (tree.count(node.getObjGen()) != 0) return;
        FieldNode n = parent;
        n.handle = node;
        if (Handle t = node.getKey("/T"); t.isString())
            n.name = parent.name.empty() ? t.getUTF8Value() : parent.name + "." + t.getUTF8Value();
        if (Handle ft = node.getKey("/FT"); ft.isName()) n.type = ft.getName();
        if (Handle ff = node.getKey("/Ff"); ff.isInteger()) n.flags = ff.getIntValue();
        // Once set, this stays true for every descendant, even those without their own /V.
        if (node.hasKey("/V") && !node.getKey("/V").isNull()) n.signedValue = true;
        n.widget = isWidget(node);
        tree.emplace(node.getObjGen(), n);
        for (Handle& kid : items(node.getKey("/Kids"))) self(self, kid, n, depth + 1);
    };
    for (Handle& field : items(key(key(root, "/AcroForm"), "/Fields"))) walk(walk, field, FieldNode{}, 0);
    return tree;
}

// Pages: the same pages in the same order, each with the same entries and
// the same content and resources (every object they reach), except for its
// annotations.
void ChangeClassifier::checkPages() {
    const std::vector<Handle> before = before_.getAllPages();
    const std::vector<Handle> after = after_.getAllPages();
    // A difference in count is reported once, however many pages differ.
    if (after.size() > before.size())
        add(Kind::Other, "a page was added");
    else if (after.size() < before.size())
        add(Kind::Other, "a page was removed");

    // The inner nodes of the page tree, with what pages inherit from them.
    bool treeReported = false;
    std::set<QPDFObjGen> nodes;
    // Walks only the inner nodes of the signed revision's page tree. A node whose /Kids is not an
    // array is a page, which is left to checkPage. Depth stops at 64, and nodes prevents revisits.
    auto walk = [&](auto&& self, Handle node, int depth) -> void {
        if (!node.isDictionary() || depth > 64) return;
        Handle kids = node.getKey("/Kids");
        if (!kids.isArray()) return;  // a page
        if (node.isIndirect() && !nodes.insert(node.getObjGen()).second) return;
        if (touched(node)) {
            account(node.getObjGen());
            // Reported once, and only when the page count is unchanged, since an added or removed
            // page already explains a touched node.
            if (!treeReported && after.size() == before.size()) add(Kind::Other, "the page tree changed");
            treeReported = true;
        }
        for (const std::string& k : node.getKeys()) {
            if (k == "/Kids" || k == "/Parent") continue;
            // Inherited entries such as /Resources are walked while skipping back links and
            // annotations. pageObjectsSeen_ is shared with checkPage, so a resource that many
            // pages use is reported only once.
            forEachTouched(node.getKey(k), {"/Parent", "/P", "/Annots", "/B"}, pageObjectsSeen_, [&](QPDFObjGen id) {
                account(id);
                add(Kind::Other, "the pages' inherited " + k + " changed");
            });
        }
        for (Handle& kid : kids.getArrayAsVector()) self(self, kid, depth + 1);
    };
    walk(walk, rootBefore_.getKey("/Pages"), 0);

    // Pages are paired by position: a different object at the same position counts as a
    // replacement and is not inspected further.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (!(before[i].getObjGen() == after[i].getObjGen())) {
            add(Kind::Other, pageName(static_cast<int>(i)) + " was replaced");
            continue;
        }
        checkPage(static_cast<int>(i), before[i], after[i]);
    }
}

void ChangeClassifier::checkPage(int index, Handle before, Handle after) {
    const std::string name = pageName(index);
    if (touched(before)) {
        account(before.getObjGen());
        // /Annots is skipped because checkAnnotations judges the array entry by entry.
        for (const std::string& k : changedKeys(before, after)) {
            if (k == "/Annots") continue;
            add(Kind::Other, k == "/Contents" ? name + " content replaced" : name + " " + k + " changed");
        }
    }
    for (const std::string& k : before.getKeys()) {
        if (k == "/Annots" || k == "/Parent") continue;
        forEachTouched(before.getKey(k), {"/Parent", "/P", "/Annots", "/B"}, pageObjectsSeen_, [&](QPDFObjGen id) {
            account(id);
            add(Kind::Other, k == "/Contents" ? name + " content replaced" : name + " " + k + " changed");
        });
    }
    checkAnnotations(index, before.getKey("/Annots"), after.getKey("/Annots"));
}

// A page's annotations: non-widget annotations may come, change and go;
// widgets may only come as the widgets of new signature fields.
void ChangeClassifier::checkAnnotations(int index, Handle before, Handle after) {
    // The /Annots array object itself is accounted for here; what its entries do is judged below.
    const std::string name = pageName(index);
    if (touched(before)) account(before.getObjGen());

    std::map<QPDFObjGen, Handle> refsBefore, refsAfter;
    std::vector<Handle> directBefore, directAfter;
    // Indirect annotations are keyed by object id, so order does not affect the added and removed
    // checks; direct ones are kept in order for a positional comparison.
    auto split = [](Handle array, std::map<QPDFObjGen, Handle>& refs, std::vector<Handle>& direct) {
        for (Handle& a : items(array)) {
            if (a.isIndirect())
                refs.emplace(a.getObjGen(), a);
            else
                direct.push_back(a);
        }
    };
    split(before, refsBefore, directBefore);
    split(after, refsAfter, directAfter);

    // Removed entries: a widget is always Other. For other annotations, the freed annotation and
    // its freed appearance parts are accounted for, so they are not also reported as unexplained.
    for (const auto& [id, annotation] : refsBefore) {
        if (refsAfter.count(id) != 0) continue;
        if (isWidget(annotation)) {
            add(Kind::Other, "a form field widget was removed from " + name);
            continue;
        }
        add(Kind::Annotations, "annotation removed from " + name);
        // Removing it may free it and its appearance.
        if (diff_.freed.count(id) != 0) account(id);
        for (QPDFObjGen part : appearanceObjects(annotation))
            if (diff_.freed.count(part) != 0) account(part);
    }
    // Added entries: a widget counts as signing only if it is a new object and the final field
    // tree gives it /FT /Sig, possibly inherited from its field.
    for (const auto& [id, annotation] : refsAfter) {
        if (refsBefore.count(id) != 0) continue;
        if (!isWidget(annotation)) {
            add(Kind::Annotations, "annotation added on " + name);
            if (diff_.redefined.count(id) != 0) account(id);
            continue;
        }
        auto field = fieldsAfter_.find(id);
        if (field != fieldsAfter_.end() && field->second.type == "/Sig" && diff_.isNew(id))
            add(Kind::Signatures, "signature field added on " + name);
        else
            add(Kind::Other, "a form field widget was added on " + name);
    }
    // Kept non-widget annotations: each redefined part, whether the annotation, an appearance
    // stream or its /Popup, adds its own Annotations finding.
    for (const auto& [id, annotation] : refsBefore) {
        if (refsAfter.count(id) == 0 || isWidget(annotation)) continue;  // widgets: the form's rules
        if (diff_.redefined.count(id) != 0) {
            account(id);
            add(Kind::Annotations, "annotation changed on " + name);
        }
        std::vector<QPDFObjGen> parts = appearanceObjects(annotation);
        if (Handle popup = key(annotation, "/Popup"); popup.isIndirect()) parts.push_back(popup.getObjGen());
        for (QPDFObjGen part : parts) {
            // Freed while the annotation still uses it: nothing explains that.
            if (diff_.redefined.count(part) == 0) continue;
            account(part);
            add(Kind::Annotations, "annotation changed on " + name);
        }
    }

    // Annotations written into the array itself, which no one should do.
    bool directChanged = directBefore.size() != directAfter.size();
    // Direct annotations are compared pairwise, and only when the counts match.
    for (std::size_t i = 0; !directChanged && i < directBefore.size(); ++i)
        directChanged = !sameContent(directBefore[i], directAfter[i]);
    if (directChanged) {
        // A direct widget on either side makes the change Other, because widgets fall under the
        // form's rules.
        const bool widgets = std::any_of(directBefore.begin(), directBefore.end(), isWidget) ||
                             std::any_of(directAfter.begin(), directAfter.end(), isWidget);
        add(widgets ? Kind::Other : Kind::Annotations, "annotation changed on " + name);
    }
    // Same ids, no direct changes, yet different arrays means only the order moved: [5 0 R, 7 0 R]
    // becoming [7 0 R, 5 0 R]. The maps are sorted by id, so std::equal compares the two id sets.
    if (refsBefore.size() == refsAfter.size() && !directChanged && (before.isArray() || after.isArray()) &&
        std::equal(refsBefore.begin(), refsBefore.end(), refsAfter.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first; }) &&
        !sameContent(before, after))
        add(Kind::Annotations, "annotations reordered on " + name);
}

// The catalogue: only validation data (/DSS and /Extensions) may change,
// and the form, which has rules of its own.
void ChangeClassifier::checkCatalogue() {
    if (touched(rootBefore_)) {
        account(rootBefore_.getObjGen());
        // /AcroForm is skipped here because checkForm judges it.
        for (const std::string& k : changedKeys(rootBefore_, rootAfter_)) {
            if (k == "/DSS" || k == "/Extensions")
                add(Kind::Revalidation, "validation data added (" + k + ")");
            else if (k == "/Metadata")
                add(Kind::Revalidation, "document metadata changed");
            else if (k != "/AcroForm")
                add(Kind::Other, "catalogue entry " + k + " changed");
        }
    }
    std::set<QPDFObjGen> seen;
    // One seen set for both keys, so an object reachable from /DSS and from /Extensions is
    // reported once.
    for (const char* k : {"/DSS", "/Extensions"}) {
        forEachTouched(rootBefore_.getKey(k), {}, seen, [&](QPDFObjGen id) {
            account(id);
            add(Kind::Revalidation, std::string("validation data changed (") + k + ")");
        });
    }
    // The XMP stream only: whatever it reaches is judged by the other rules.
    if (Handle metadata = rootBefore_.getKey("/Metadata"); touched(metadata) && metadata.isStream()) {
        account(metadata.getObjGen());
        add(Kind::Revalidation, "document metadata changed");
    }
}

// The interactive form's dictionary: signature flags (signing), the
// default resources and the appearance flag (form filling).
void ChangeClassifier::checkForm() {
    Handle before = rootBefore_.getKey("/AcroForm"), after = rootAfter_.getKey("/AcroForm");
    // A touched form dictionary that was freed means the form itself is gone.
    if (touched(before)) {
        account(before.getObjGen());
        if (diff_.freed.count(before.getObjGen()) != 0) add(Kind::Other, "the form was removed");
    }
    // Keys are also compared when the /AcroForm entries differ by sameMember without the signed
    // object being touched.
    if (touched(before) || !sameMember(before, after)) {
        for (const std::string& k : changedKeys(before, after)) {
            if (k == "/Fields") continue;  // the field tree's rules
            if (k == "/SigFlags")
                add(Kind::Signatures, "signature flags set");
            else if (k == "/NeedAppearances" || k == "/DR")
                add(Kind::FormFilling, "form " + k + " changed");
            else
                add(Kind::Other, "form entry " + k + " changed");
        }
    }
    // The /Fields array is accounted for without a finding; added and removed fields are judged by
    // checkFields.
    if (Handle fields = key(before, "/Fields"); touched(fields)) account(fields.getObjGen());
    if (Handle resources = key(before, "/DR"); touched(resources)) {
        account(resources.getObjGen());
        add(Kind::FormFilling, "form /DR changed");
    }
}

// Fields: none removed; new ones only signature fields (new objects);
// values and appearances of existing ones, unless read-only; an empty
// signature field may be signed.
void ChangeClassifier::checkFields() {
    for (const auto& [id, node] : fieldsBefore_) {
        auto it = fieldsAfter_.find(id);
        // The phrase depends on /T: a node with its own name is a field, and one without is a
        // widget of its parent field.
        if (it == fieldsAfter_.end()) {
            add(Kind::Other, key(node.handle, "/T").isString() ? "field " + node.name + " removed"
                                                               : "a widget of field " + node.name + " removed");
            continue;
        }
        if (touched(node.handle)) {
            account(id);
            // Changed keys are routed so that /V and /AS or /AP follow the value and appearance
            // rules, while anything else is Other.
            for (const std::string& k : changedKeys(node.handle, it->second.handle)) {
                if (k == "/Kids") continue;  // the nodes themselves are compared
                if (k == "/V")
                    valueChanged(node);
                else if (k == "/AS" || k == "/AP")
                    appearanceChanged(node);
                else
                    add(Kind::Other, "field " + node.name + " " + k + " changed");
            }
        }
        if (!node.widget) continue;
        // For widgets, every redefined appearance part is accounted for and judged as an
        // appearance change of the field.
        for (QPDFObjGen part : appearanceObjects(node.handle)) {
            if (diff_.redefined.count(part) == 0) continue;
            account(part);
            appearanceChanged(node);
        }
    }
    for (const auto& [id, node] : fieldsAfter_) {
        if (fieldsBefore_.count(id) != 0) continue;
        // A new field or widget counts as signing only if it is a new object with /FT /Sig,
        // inherited or its own.
        if (diff_.isNew(id) && node.type == "/Sig")
            add(Kind::Signatures, "signature field " + node.name + " added");
        else if (key(node.handle, "/T").isString())
            add(Kind::Other, "field " + node.name + " added");
        else
            add(Kind::Other, "a widget was added to field " + node.name);
    }
}

void ChangeClassifier::valueChanged(const FieldNode& node) {
    // node comes from the signed revision, so signedValue tells whether the signature already had
    // a value: setting one is signing, and changing one is a replacement.
    if (node.type == "/Sig") {
        if (node.signedValue)
            add(Kind::Other, "signature " + node.name + " replaced");
        else
            add(Kind::Signatures, "signature field " + node.name + " signed");
    } else if ((node.flags & 1) != 0) {
        add(Kind::Other, "read-only field " + node.name + " value changed");
    } else {
        add(Kind::FormFilling, "field " + node.name + " value changed");
    }
}

void ChangeClassifier::appearanceChanged(const FieldNode& node) {
    // Mirrors valueChanged: an appearance may be set on an unsigned signature field, but not
    // changed on a signed or read-only one.
    if (node.type == "/Sig") {
        if (node.signedValue)
            add(Kind::Other, "signed field " + node.name + " appearance changed");
        else
            add(Kind::Signatures, "signature field " + node.name + " appearance set");
    } else if ((node.flags & 1) != 0) {
        add(Kind::Other, "read-only field " + node.name + " appearance changed");
    } else {
        add(Kind::FormFilling, "field " + node.name + " appearance changed");
    }
}

// Whatever no rule above explained.
void ChangeClassifier::checkUnexplained() {
    // Object streams are excluded, and every other unaccounted object gives a phrase such as
    // "object 12 0 replaced".
    for (QPDFObjGen id : diff_.redefined)
        if (accounted_.count(id) == 0 && diff_.objectStreams.count(id) == 0)
            add(Kind::Other, objectName(id) + " replaced");
    for (QPDFObjGen id : diff_.freed)
        if (accounted_.count(id) == 0 && diff_.objectStreams.count(id) == 0)
            add(Kind::Other, objectName(id) + " freed");
}

}  // namespace zv::host
