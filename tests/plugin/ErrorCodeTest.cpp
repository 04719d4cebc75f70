// The system error behind a refused script-road signing travels from the
// core through the plug-in's ErrorInfo.Code and the host's script value to
// the batch's script result, so the batch can act on the code (a wrong PIN
// ends a run) without reading the text. The batch's own host object runs
// the host, whose texts are then Russian like the batch log.

#include "EndToEndSupport.h"
#include "batch/AutomationHost.h"
#include "zvlib/WinError.h"

namespace e2e {
namespace {

namespace win = Zarvena::win;

struct CodeCase {
    const char* name;
    std::string certificate;
    std::string pin;  // "*": the right PIN
    std::string appearance;
    std::uint32_t code;          // 0: signed
    const char16_t* says = u"";  // part of the text
};

constexpr char kFirstPage[] = R"({"pageNumber": "0","coords" : [100,300,300,200]})";
constexpr char kTenthPage[] = R"({"pageNumber": "9","coords" : [100,300,300,200]})";

const CodeCase kCodeCases[] = {
    {"wrong_pin", "ee-pin", "87654321-wrong", kFirstPage, win::SCARD_W_WRONG_CHV},
    {"no_pin_and_no_prompts", "ee-pin", "", kFirstPage, win::NTE_SILENT_CONTEXT},
    {"right_pin", "ee-pin", "*", kFirstPage, 0},
    // The host's own refusal carries its code the same way.
    {"page_out_of_range", "ee-2012-256", "", kTenthPage, win::ERROR_INVALID_PARAMETER,
     u"Страница 10 вне документа: страниц в документе: 1."},
};

class ErrorCodes : public EndToEnd, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ErrorCodes, ReachTheBatchWithTheMessage) {
    const CodeCase& c = GetParam();
    installMine("ee-pin");
    ::setenv("ZVPDF_PLUGIN_DIR", ZV_PLUGIN_DIR, 1);
    const fs::path file = blankDocument("doc.pdf");
    const std::string before = readFile(file);
    const std::string pin = c.pin == "*" ? TestPki::read("pin.txt") : c.pin;
    const std::vector<zv::host::ScriptArgument> args{wide(hexOf(TestPki::read(c.certificate + ".cer"))),
                                                     wide(pin),
                                                     std::int32_t{0},
                                                     wide("r"),
                                                     wide("l"),
                                                     wide("c"),
                                                     wide(""),
                                                     false,
                                                     false,
                                                     wide(c.appearance),
                                                     std::uint32_t{1}};

    zv::batch::AutomationHost batchHost;
    const std::unique_ptr<zv::batch::HostDocument> document = batchHost.createDocument();
    document->Open(file);
    document->GetScript();
    const zv::batch::ScriptResult result = document->Call("ZVSign", args);
    document->Close();
    EXPECT_EQ(batchHost.flushSaves(), 0u);
    if (c.code == 0) {
        EXPECT_EQ(result.kind, zv::batch::ScriptResult::Kind::True) << Zarvena::text::utf16ToUtf8(result.text);
        expectOpensslAccepts(file);
        return;
    }
    ASSERT_EQ(result.kind, zv::batch::ScriptResult::Kind::Text);
    EXPECT_FALSE(result.text.empty());
    EXPECT_NE(result.text.find(c.says), std::u16string::npos) << Zarvena::text::utf16ToUtf8(result.text);
    EXPECT_EQ(result.code, c.code) << std::hex << result.code << " " << Zarvena::text::utf16ToUtf8(result.text);
    EXPECT_EQ(readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
