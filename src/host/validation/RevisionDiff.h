#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <set>

namespace zv::host {

// Which objects the revisions after a signed one touched, from the two
// revisions' cross-reference tables as qpdf resolved them: an object whose
// entry differs (another offset, another object stream or another place in
// it, or an object stream that was itself redefined) was redefined, one the
// final table no longer has was freed.
struct RevisionDiff {
    std::set<QPDFObjGen> redefined;      // in both, defined again later
    std::set<QPDFObjGen> freed;          // in the signed revision, gone from the final one
    std::set<QPDFObjGen> added;          // only in the final revision
    std::set<QPDFObjGen> objectStreams;  // the signed revision's object streams

    static RevisionDiff between(QPDF& signedRevision, QPDF& finalRevision);

    bool touched(QPDFObjGen id) const { return redefined.count(id) != 0 || freed.count(id) != 0; }
    bool isNew(QPDFObjGen id) const { return added.count(id) != 0; }
    bool empty() const { return redefined.empty() && freed.empty() && added.empty(); }
};

}  // namespace zv::host
