#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/validation/ModificationAnalysis.h"
#include "host/validation/RevisionDiff.h"

namespace zv::host {

struct ModificationFinding {
    ModificationClass kind;
    std::string change;  // short English phrase: "page 1 content replaced"
};

// Decides what each object the later revisions touched means, from where it
// stood in the signed revision: the catalogue and its validation data, the
// pages and their annotations, the form's fields and their widgets. A touched
// object no rule explains is reported as replaced or freed (Other).
class ChangeClassifier {
public:
    ChangeClassifier(QPDF& signedRevision, QPDF& finalRevision, const RevisionDiff& diff);

    // Every change found, in this order: trailer, pages, catalogue, form,
    // then objects nothing explains. May throw when a revision cannot be
    // read; the caller reports that.
    std::vector<ModificationFinding> classify();

private:
    struct FieldNode {
        std::string name;     // fully qualified; a widget without /T has its field's
        std::string type;     // /FT, inherited
        long long flags = 0;  // /Ff, inherited
        bool widget = false;
        bool signedValue = false;  // /V (inherited) is present
        QPDFObjectHandle handle;
    };
    using FieldTree = std::map<QPDFObjGen, FieldNode>;

    static FieldTree fieldTree(QPDFObjectHandle root);
    void add(ModificationClass kind, std::string change);
    bool touched(QPDFObjectHandle h) const;
    void account(QPDFObjGen id) { accounted_.insert(id); }
    // Calls onTouched for every touched indirect object reachable from start
    // (in the signed revision), not entering the keys in skip.
    void forEachTouched(QPDFObjectHandle start, const std::set<std::string>& skip, std::set<QPDFObjGen>& seen,
                        const std::function<void(QPDFObjGen)>& onTouched);

    void checkPages();
    void checkPage(int index, QPDFObjectHandle before, QPDFObjectHandle after);
    void checkAnnotations(int index, QPDFObjectHandle before, QPDFObjectHandle after);
    void checkCatalogue();
    void checkForm();
    void checkFields();
    void valueChanged(const FieldNode& node);
    void appearanceChanged(const FieldNode& node);
    void checkUnexplained();

    QPDF& before_;
    QPDF& after_;
    const RevisionDiff& diff_;
    QPDFObjectHandle rootBefore_, rootAfter_;
    FieldTree fieldsBefore_, fieldsAfter_;
    std::set<QPDFObjGen> accounted_;
    std::set<QPDFObjGen> pageObjectsSeen_;
    std::vector<ModificationFinding> findings_;
};

}  // namespace zv::host
