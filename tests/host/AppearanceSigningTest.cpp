// A visible signature made through the whole signing road: the stamp's
// texts in an embedded subset, and nothing written that no one refers to.

#include <qpdf/QPDF.hh>

#include "SigningFixture.h"

using namespace hosttest;

namespace {

TEST_F(SigningFixture, SignedStampEmbedsAFontSubsetAndNoStrayObject) {
    const fs::path file = scratch_ / "doc.pdf";
    writeFile(file, handmadePdf(1, 90));
    const auto result = sign(file);
    ASSERT_EQ(result.kind, zv::host::ScriptValue::Kind::Boolean) << Zarvena::text::utf16ToUtf8(result.text);
    ASSERT_TRUE(result.boolean);
    expectQpdfCheck(file);

    const Command fonts = run("pdffonts " + sh(file));
    EXPECT_NE(fonts.output.find("+LiberationSans"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts.output;
    const Command text = run("pdftotext -q -raw " + sh(file) + " -");
    EXPECT_NE(text.output.find("ДОКУМЕНТ"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("ЭЛЕКТРОННОЙ"), std::string::npos) << text.output;

    // The plug-in's frame stream calls itself an image; the host draws its
    // operators and leaves the stream itself out of the file.
    QPDF qpdf;
    qpdf.processFile(file.c_str());
    int images = 0;
    for (QPDFObjectHandle object : qpdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) continue;
        ++images;
        EXPECT_TRUE(object.getDict().getKey("/Width").isInteger()) << object.unparse();
        EXPECT_TRUE(object.getDict().getKey("/Height").isInteger()) << object.unparse();
    }
    EXPECT_EQ(images, 0);
}

}  // namespace
