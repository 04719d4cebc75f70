#pragma once

// Typical edits of a (signed) document, as the incremental update another
// program would append: finds the objects with qpdf and writes the update
// with PdfRevisions.h. Compose several edits on one editor, then finish().
//
//   RevisionEditor edit(readFile(signed));
//   edit.replacePageContent(0, "0 0 m 100 100 l S");
//   writeFile(tampered, edit.finish());

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/PdfRevisions.h"

namespace testsupport {

class RevisionEditor {
public:
    explicit RevisionEditor(std::string pdf) : pdf_(std::move(pdf)), next_(lastRevision(pdf_).size) {
        qpdf_.setSuppressWarnings(true);
        qpdf_.processMemoryFile("edited.pdf", pdf_.data(), pdf_.size());
    }
    RevisionEditor(const RevisionEditor&) = delete;
    RevisionEditor& operator=(const RevisionEditor&) = delete;

    QPDF& qpdf() { return qpdf_; }
    PdfUpdate& update() { return update_; }

    // A number no revision has used yet.
    int newNumber() { return next_++; }

    // Writes the object as qpdf now holds it (change it first) into the update.
    void redefine(QPDFObjectHandle object) {
        if (!object.isIndirect()) throw std::logic_error("redefine needs an indirect object");
        if (object.isStream()) throw std::logic_error("redefine streams with setStream");
        update_.objects[object.getObjectID()] = object.unparseResolved();
    }
    void setStream(int number, const std::string& data, const std::string& entries = {}) {
        update_.objects[number] = streamBody(data, entries);
    }

    // A reference to object `number` (which may exist only in the update).
    QPDFObjectHandle ref(int number) { return qpdf_.getObject(number, 0); }

    QPDFObjectHandle page(int index) {
        const auto& pages = qpdf_.getAllPages();
        if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) throw std::out_of_range("no such page");
        return pages[static_cast<std::size_t>(index)];
    }

    // Redefines the page's (first) content stream object with new operators.
    void replacePageContent(int index, const std::string& operators) {
        QPDFObjectHandle contents = page(index).getKey("/Contents");
        if (contents.isArray()) contents = contents.getArrayItem(0);
        if (!contents.isStream() || !contents.isIndirect())
            throw std::runtime_error("page has no content stream object");
        setStream(contents.getObjectID(), operators);
    }

    // Leaves the old content stream alone and points the page at a new one.
    void pointPageContentElsewhere(int index, const std::string& operators) {
        const int number = newNumber();
        setStream(number, operators);
        QPDFObjectHandle p = page(index);
        p.replaceKey("/Contents", ref(number));
        redefine(p);
    }

    // Adds an empty page at the end of the top page tree node.
    void addPage() {
        QPDFObjectHandle pages = qpdf_.getRoot().getKey("/Pages");
        const int number = newNumber();
        update_.objects[number] = "<< /Type /Page /Parent " + pages.unparse() + " /MediaBox [0 0 612 792] >>";
        pages.getKey("/Kids").appendItem(ref(number));
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(pages.getKey("/Count").getIntValue() + 1));
        redefine(pages);
    }

    // Adds a non-widget annotation (a square) to the page; its number.
    int addAnnotation(int index, const std::string& rect = "[100 100 300 200]",
                      const std::string& subtype = "/Square") {
        QPDFObjectHandle p = page(index);
        const int number = newNumber();
        update_.objects[number] =
            "<< /Type /Annot /Subtype " + subtype + " /Rect " + rect + " /P " + p.unparse() + " /C [1 0 0] >>";
        const QPDFObjectHandle annotation = ref(number);
        QPDFObjectHandle annots = p.getKey("/Annots");
        if (annots.isArray() && annots.isIndirect()) {
            annots.appendItem(annotation);
            redefine(annots);
        } else {
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                p.replaceKey("/Annots", annots);
            }
            p.getKey("/Annots").appendItem(annotation);
            redefine(p);
        }
        return number;
    }

    // Gives the form field (fully qualified name) a new text value.
    void setFieldValue(const std::string& name, const std::string& value) {
        QPDFAcroFormDocumentHelper form(qpdf_);
        for (auto& field : form.getFormFields()) {
            if (field.getFullyQualifiedName() != name) continue;
            QPDFObjectHandle object = field.getObjectHandle();
            object.replaceKey("/V", QPDFObjectHandle::newUnicodeString(value));
            redefine(object);
            return;
        }
        throw std::runtime_error("no field " + name);
    }

    // The document with the update appended.
    std::string finish() const { return appendUpdate(pdf_, update_); }

private:
    std::string pdf_;
    QPDF qpdf_;
    int next_;
    PdfUpdate update_;
};

}  // namespace testsupport
