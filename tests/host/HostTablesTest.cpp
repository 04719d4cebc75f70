// The host's function tables as a plug-in sees them: grants by name and
// version, host texts, dictionaries, PDF objects and the layout service.

#include <gtest/gtest.h>

#include <cstring>

#include "HostTestSupport.h"
#include "host/Host.h"
#include "host/document/PdfDocument.h"
#include "host/plugins/TableSet.h"

using namespace hosttest;

namespace {

// table<T> imports a table by name and version through the core table and casts it to its type;
// the result is nullptr when the grant is refused.
class HostTables : public ::testing::Test {
protected:
    template <typename T>
    const T* table(const char* name, std::uint32_t version) {
        return static_cast<const T*>(core()->importTable(name, version));
    }
    const ZvCoreTable* core() { return host_.tables().core(); }
    zv::host::Host host_;
};

// A table is granted when the version asked for is at or below the one offered: Cos asked at
// 0x20001 and at 0x60000 is granted, at 0x60001 refused. Unknown and null names are refused,
// tableVersion of null is -1, and the same text always yields the same atom.
TEST_F(HostTables, GrantsAtOrBelowTheOfferedVersionOnly) {
    const void* cos = core()->importTable("Cos", 0x60000);
    ASSERT_NE(cos, nullptr);
    EXPECT_EQ(core()->tableVersion(cos), 0x60000);
    EXPECT_NE(core()->importTable("Cos", 0x20001), nullptr);
    EXPECT_EQ(core()->importTable("Cos", 0x60001), nullptr);
    EXPECT_EQ(core()->importTable("NoSuchTable", 1), nullptr);
    EXPECT_EQ(core()->importTable(nullptr, 1), nullptr);
    EXPECT_EQ(core()->tableVersion(nullptr), -1);
    EXPECT_EQ(core()->atomFromText("Zarvena PDF"), core()->atomFromText("Zarvena PDF"));
    EXPECT_STREQ(core()->textOfAtom(core()->atomFromText("Zarvena PDF")), "Zarvena PDF");
    EXPECT_EQ(core()->textOfAtom(ZV_NULL_ATOM), nullptr);
}

TEST_F(HostTables, DictionariesKeepTypedValuesAndOwnWhatTheyAreGiven) {
    auto* d = table<ZvDictTable>("ASExtra", 0x60000);
    auto* s = table<ZvSupportTable>("AcroSupport", 0x80000);
    ASSERT_TRUE(d && s);
    ZvDict* dict = d->create();
    // textFromCyrillic takes Windows-1251 bytes; the text is read back both as UTF-16 and as the
    // same bytes.
    d->putText(dict, "text", s->textFromCyrillic("\xC4\xE0"));  // "Да" in Windows-1251
    d->putString(dict, "string", "8-bit");
    d->putInt(dict, "int", -7);
    d->putNumber(dict, "number", 1.9);
    d->putBool(dict, "bool", 1);
    // Memory comes from the core allocator and is handed to putBinary; the test never releases it
    // or child itself, and destroying the dictionaries is their only release here.
    void* memory = core()->allocate(3);
    std::memcpy(memory, "\x30\x82\x01", 3);
    d->putBinary(dict, "binary", memory, 3);
    ZvDict* child = d->create();
    d->putInt(child, "0", 1);
    d->putDict(dict, "child", child);

    const ZvText* text = nullptr;
    ASSERT_TRUE(d->getText(dict, "text", &text));
    EXPECT_EQ(std::u16string(s->textWide(text)), u"Да");
    // textToCyrillic returns memory the caller gives back with core()->release.
    char* back = s->textToCyrillic(text);
    EXPECT_STREQ(back, "\xC4\xE0");
    core()->release(back);
    std::int32_t i = 0;
    EXPECT_TRUE(d->getInt(dict, "int", &i));
    EXPECT_EQ(i, -7);
    // Numbers convert between int and double in either direction, with 1.9 read as 1, but a text
    // entry is not read as an int and a missing key reads as false.
    EXPECT_TRUE(d->getInt(dict, "number", &i));  // script numbers truncate
    EXPECT_EQ(i, 1);
    double n = 0;
    EXPECT_TRUE(d->getNumber(dict, "int", &n));
    EXPECT_EQ(n, -7.0);
    EXPECT_FALSE(d->getInt(dict, "text", &i));
    EXPECT_FALSE(d->getText(dict, "missing", &text));
    const void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(d->getBinary(dict, "binary", &data, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(data), length), std::string("\x30\x82\x01", 3));
    // Seven entries: text, string, int, number, bool, binary and child.
    EXPECT_EQ(d->count(dict), 7);

    // Removing child from the original after the copy leaves the copy's child readable, so the
    // copy does not share that entry with the original.
    ZvDict* copy = d->copy(dict);
    d->remove(dict, "child");
    EXPECT_FALSE(d->known(dict, "child"));
    ZvDict* copied = nullptr;
    ASSERT_TRUE(d->getDict(copy, "child", &copied));
    EXPECT_TRUE(d->getInt(copied, "0", &i));
    d->destroy(copy);
    d->destroy(dict);
}

TEST_F(HostTables, CosObjectsAndTheLayoutService) {
    Scratch scratch;
    // handmadePdf(1, 90) writes one page with /Rotate 90, which the page object reads back.
    writeFile(scratch / "doc.pdf", handmadePdf(1, 90));
    zv::host::PdfDocument* document = host_.openDocument(scratch / "doc.pdf");
    ZvDoc* doc = document->asDoc();
    auto* cos = table<ZvCosTable>("Cos", 0x60000);
    auto* model = table<ZvModelTable>("PDModel", 0x60000);
    auto* digsig = table<ZvDigSigTable>("DigSigHFT", 1);
    auto* s = table<ZvSupportTable>("AcroSupport", 0x80000);
    ASSERT_TRUE(cos && model && digsig && s);

    EXPECT_EQ(model->pageCount(doc), 1);
    ZvObj* page = model->page(doc, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(cos->integerValue(cos->dictGet(page, "Rotate")), 90);
    // An index past the last page gives nullptr.
    EXPECT_EQ(model->page(doc, 1), nullptr);

    ZvObj* array = cos->newArray(doc);
    // Putting at index 10 of an empty array grows it to 11, and the gaps read as null objects.
    ASSERT_TRUE(cos->arrayPut(array, 10, cos->newName(doc, "ImageC")));
    EXPECT_EQ(cos->arrayLength(array), 11);
    EXPECT_EQ(cos->type(cos->arrayGet(array, 3)), ZV_COS_NULL);
    EXPECT_STREQ(cos->nameValue(cos->arrayGet(array, 10)), "ImageC");
    // 16.16 fixed point: 1.5 is 1 << 16 plus 0x8000, 0x18000.
    EXPECT_EQ(cos->fixedFromFloat(1.5f), 0x18000);
    EXPECT_FLOAT_EQ(cos->floatFromFixed(0x18000), 1.5f);

    const std::string content(5000, 'x');
    ZvObj* stream = cos->newStream(doc, content.data(), content.size(), nullptr);
    ASSERT_EQ(cos->type(stream), ZV_COS_STREAM);
    EXPECT_TRUE(cos->isIndirect(stream));
    std::string read;
    char block[2048];
    // Reads from offset read.size() in 2048-byte blocks until a read returns 0; the 5000 bytes
    // come as 2048, 2048 and 904.
    for (std::size_t n; (n = cos->streamRead(stream, read.size(), block, sizeof block)) > 0;) read.append(block, n);
    EXPECT_EQ(read, content);

    ZvObj* ops = cos->newStream(doc, "0 0 m 10 10 l S", 15, nullptr);
    ZvText* words = s->textFromWide(u"Signed (by) me\nsecond line");
    // Rectangles are in 16.16 fixed point, so 20 << 16 is 20. The text entry points at the drawn
    // entry, and the form must hold the two lines of text before the drawn entry's operators.
    const ZvLayoutEntry drawn{{0, 20 << 16, 100 << 16, 0}, nullptr, 0, ops, nullptr, 1.0f};
    const ZvLayoutEntry text{{0, 50 << 16, 200 << 16, 20 << 16}, words, 0, nullptr, &drawn, 1.0f};
    ZvLayoutRequest request{};
    const ZvFixedRect box{0, 50 << 16, 200 << 16, 0};
    // A request size one byte short of the structure is refused with nullptr, before a
    // size-correct call makes the form.
    EXPECT_EQ(digsig->layoutEntries(doc, &request, sizeof request - 1, &text, &box), nullptr);
    ZvObj* form = digsig->layoutEntries(doc, &request, sizeof request, &text, &box);
    s->textDestroy(words);
    ASSERT_NE(form, nullptr);
    std::string drawnContent(4096, '\0');
    // The form's content is read in one call from offset 0 into at most 4096 bytes, then trimmed
    // to the count returned.
    drawnContent.resize(cos->streamRead(form, 0, drawnContent.data(), drawnContent.size()));
    // Two lines of text in the embedded font, then the stream entry's operators.
    const std::size_t firstLine = drawnContent.find("> Tj");
    ASSERT_NE(firstLine, std::string::npos) << drawnContent;
    EXPECT_NE(drawnContent.find("> Tj", firstLine + 1), std::string::npos) << drawnContent;
    EXPECT_GT(drawnContent.find("0 0 m 10 10 l S"), firstLine);
    EXPECT_STREQ(cos->nameValue(cos->dictGet(form, "Subtype")), "Form");
    ZvObj* font = cos->dictGet(cos->dictGet(cos->dictGet(form, "Resources"), "Font"), "F1");
    EXPECT_STREQ(cos->nameValue(cos->dictGet(font, "Subtype")), "Type0");

    ZvLayeredRequest layered{};
    layered.size = sizeof layered;
    layered.document = doc;
    layered.content = form;
    // The layout box is 200 wide and 50 high; turned by 270 degrees the appearance's /BBox is 50
    // wide, and its content places /FRM with the matrix 0 1 -1 0 50 0.
    layered.rotation = 270;
    ZvObj* appearance = digsig->wrapLayered(&layered);
    ASSERT_NE(appearance, nullptr);
    // Turned a quarter: the field is as wide as the content is high.
    EXPECT_EQ(cos->integerValue(cos->arrayGet(cos->dictGet(appearance, "BBox"), 2)), 50);
    std::string outer(1024, '\0');
    outer.resize(cos->streamRead(appearance, 0, outer.data(), outer.size()));
    EXPECT_NE(outer.find("0 1 -1 0 50 0 cm /FRM Do"), std::string::npos) << outer;
    // After closing, the same ZvDoc handle is still passed, and the model answers a page count of
    // 0.
    host_.closeDocument(document);
    EXPECT_EQ(model->pageCount(doc), 0) << "a closed document is refused";
}

}  // namespace
