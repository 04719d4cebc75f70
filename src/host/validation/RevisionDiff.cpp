/*
 * Finds the objects that later revisions touched by comparing two cross-reference tables entry by
 * entry, not by content. An id found only in the final table is added, a changed entry is
 * redefined and a missing one is freed. Entries that sit inside a redefined object stream are
 * marked redefined too.
 */
#include "host/validation/RevisionDiff.h"

#include <qpdf/QPDFXRefEntry.hh>

#include <map>

namespace zv::host {
namespace {

// Entries of any type other than 1 or 2 match on their type alone.
bool sameEntry(const QPDFXRefEntry& a, const QPDFXRefEntry& b) {
    if (a.getType() != b.getType()) return false;
    if (a.getType() == 1) return a.getOffset() == b.getOffset();
    if (a.getType() == 2)
        return a.getObjStreamNumber() == b.getObjStreamNumber() && a.getObjStreamIndex() == b.getObjStreamIndex();
    return true;
}

}  // namespace

RevisionDiff RevisionDiff::between(QPDF& signedRevision, QPDF& finalRevision) {
    const std::map<QPDFObjGen, QPDFXRefEntry> before = signedRevision.getXRefTable();
    const std::map<QPDFObjGen, QPDFXRefEntry> after = finalRevision.getXRefTable();
    RevisionDiff diff;
    for (const auto& [id, entry] : before)
        if (entry.getType() == 2) diff.objectStreams.insert(QPDFObjGen(entry.getObjStreamNumber(), 0));
    for (const auto& [id, entry] : after) {
        auto it = before.find(id);
        if (it == before.end())
            diff.added.insert(id);
        else if (!sameEntry(it->second, entry))
            diff.redefined.insert(id);
    }
    // An object stream defined again may hold other objects under the same
    // numbers and places.
    for (const auto& [id, entry] : after) {
        // Object streams are looked up with generation 0, the same key used when they were
        // collected from the signed table.
        if (entry.getType() == 2 && before.count(id) != 0 &&
            diff.redefined.count(QPDFObjGen(entry.getObjStreamNumber(), 0)) != 0)
            diff.redefined.insert(id);
    }
    for (const auto& [id, entry] : before)
        if (after.count(id) == 0) diff.freed.insert(id);
    return diff;
}

}  // namespace zv::host
