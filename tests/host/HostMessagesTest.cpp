// The host's own failures speak the host's language (English by default,
// Russian for the batch tools) and carry the system error behind them.

#include <functional>

#include "SigningFixture.h"
#include "host/HostError.h"
#include "host/document/FieldSigner.h"
#include "zvlib/WinError.h"

using namespace hosttest;

namespace {

namespace win = Zarvena::win;

// One failure as both paths report it, a returned script value or a thrown HostError: its text and
// its numeric code.
struct Failure {
    std::u16string text;
    std::uint32_t code = 0;
};

// The cases of the table below reach the fixture from outside.
class HostMessages : public SigningFixture {
public:
    using SigningFixture::host_;
    using SigningFixture::sign;

    // The script's answer, or the HostError a call threw, as one failure.
    static Failure answerOf(const std::function<zv::host::ScriptValue()>& call) {
        // A call that returns must return Text, whose text and errorCode become the failure; a
        // thrown HostError gives its UTF-8 what() turned into UTF-16, with code().
        try {
            const zv::host::ScriptValue v = call();
            EXPECT_EQ(v.kind, zv::host::ScriptValue::Kind::Text);
            return {v.text, v.errorCode};
        } catch (const zv::host::HostError& e) {
            return {Zarvena::text::utf8ToUtf16(e.what()), e.code()};
        }
    }
    // Writes a handmade PDF of `pages` pages to the same scratch path on every call, so a later
    // call overwrites the file an earlier one wrote.
    fs::path document(int pages = 1) {
        const fs::path file = scratch_ / "doc.pdf";
        writeFile(file, handmadePdf(pages));
        return file;
    }
    // Opens the file in a new AutomationDocument, where -1 from Open is success as the expectation
    // shows, then calls the named function through the document's script object.
    Failure callOn(const fs::path& file, const std::string& name, const std::vector<zv::host::ScriptArgument>& args) {
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), -1) << doc.lastError();
        return answerOf([&] { return doc.GetJSObject()->call(name, args); });
    }
};

// provoke brings about one failure; the text for the run's language is checked by matches, and
// code must equal the failure's code exactly.
struct MessageCase {
    const char* name;
    std::function<Failure(HostMessages&)> provoke;
    const char16_t* english;  // the whole text, or its start when it ends in ": "
    const char16_t* russian;
    std::uint32_t code;
};

// Parameterised over every message case crossed with each language.
class HostMessagesIn : public HostMessages,
                       public ::testing::WithParamInterface<std::tuple<MessageCase, zv::host::HostLanguage>> {};

// An expected text ending in ": " is a prefix that must be followed by at least one more
// character, the detail behind it; any other expected text must match whole. "The appearance
// description is wrong: x" matches that prefix, the prefix alone does not.
bool matches(const std::u16string& text, const std::u16string& expected) {
    if (expected.size() >= 2 && expected.compare(expected.size() - 2, 2, u": ") == 0)
        return text.compare(0, expected.size(), expected) == 0 && text.size() > expected.size();
    return text == expected;
}

// Each runs in a host restarted in the language of the case.
const MessageCase kMessages[] = {
    {"argument_count", [](HostMessages& t) { return t.callOn(t.document(), "ZVSign", {true}); },
     u"ZVSign takes 11 arguments.", u"ZVSign принимает аргументов: 11.", win::DISP_E_BADPARAMCOUNT},
    {"argument_type",
     [](HostMessages& t) {
         // The default signing arguments with index 7, the eighth argument named in the message,
         // replaced by text where a flag belongs.
         SignArgs a;
         auto args = a.list();
         args[7] = text("not a flag");
         return t.callOn(t.document(), "ZVSign", args);
     },
     u"ZVSign: argument 8 has the wrong type.", u"ZVSign: аргумент 8 неверного типа.", win::DISP_E_TYPEMISMATCH},
    {"unknown_function", [](HostMessages& t) { return t.callOn(t.document(), "ZVFrobnicate", {}); },
     u"There is no script function ZVFrobnicate.", u"Нет функции сценария ZVFrobnicate.", win::DISP_E_UNKNOWNNAME},
    {"page_out_of_range",
     [](HostMessages& t) {
         SignArgs a;
         // pageNumber "4" is reported as page 5, so the number given is counted from zero; on the
         // two-page document from document(2) it is out of range.
         a.appearance = R"({"pageNumber": "4","coords" : [1,2,3,0]})";
         return t.callOn(t.document(2), "ZVSign", a.list());
     },
     u"Page 5 is out of range: the document has 2 page(s).", u"Страница 5 вне документа: страниц в документе: 2.",
     win::ERROR_INVALID_PARAMETER},
    {"permission_mode_unset",
     [](HostMessages& t) {
         SignArgs a;
         // monostate leaves the permission mode argument empty.
         a.mode = std::monostate{};
         return t.callOn(t.document(), "ZVSign", a.list());
     },
     u"The permission mode is not set.", u"Не указан режим разрешений.", win::ERROR_INVALID_PARAMETER},
    {"no_certificate",
     [](HostMessages& t) {
         SignArgs a;
         a.certificate.clear();
         return t.callOn(t.document(), "ZVSign", a.list());
     },
     u"No signer's certificate was given.", u"Не указан сертификат подписанта.", win::ERROR_INVALID_PARAMETER},
    {"broken_description",
     [](HostMessages& t) {
         SignArgs a;
         a.appearance = "{";
         return t.callOn(t.document(), "ZVSign", a.list());
     },
     u"The appearance description is wrong: ", u"Ошибка в описании внешнего вида подписи: ", win::ERROR_INVALID_DATA},
    {"certified_no_changes",
     [](HostMessages& t) {
         // The first signing, with mode 2, leaves the file certified so that the second signing,
         // with default arguments, is refused with ERROR_WRITE_PROTECT.
         const fs::path file = t.document();
         SignArgs a;
         a.mode = std::int32_t{2};
         EXPECT_TRUE(t.sign(file, a).boolean);
         return t.callOn(file, "ZVSign", SignArgs{}.list());
     },
     u"The document is certified with no changes allowed: it cannot be signed.",
     u"Документ заверен без права изменений: подписать его нельзя.", win::ERROR_WRITE_PROTECT},
    {"field_in_use",
     [](HostMessages& t) {
         const fs::path file = t.document();
         zv::host::AutomationDocument doc(*t.host_);
         EXPECT_EQ(doc.Open(file), -1);
         zv::host::FieldRequest request;
         request.fieldName = "Approval";
         // Puts a signature field named Approval into the open document's form in memory only, so
         // the FieldSigner asked for that name finds it already there.
         doc.document()->qpdf().getRoot().replaceKey(
             "/AcroForm", QPDFObjectHandle::parse("<< /Fields [<< /FT /Sig /T (Approval) >>] >>"));
         // FieldSigner reports its failure by throwing; the empty value after sign is reached only
         // if it does not throw, and answerOf then fails on its kind.
         return HostMessages::answerOf([&]() -> zv::host::ScriptValue {
             zv::host::FieldSigner(*t.host_, t.host_->handler()).sign(*doc.document(), request);
             return {};
         });
     },
     u"A field named Approval exists already.", u"Поле Approval уже есть в документе.", win::ERROR_ALREADY_EXISTS},
    {"no_handler",
     [](HostMessages& t) {
         zv::host::AutomationDocument doc(*t.host_);
         EXPECT_EQ(doc.Open(t.document()), -1);
         zv::host::FieldRequest request;
         return HostMessages::answerOf([&]() -> zv::host::ScriptValue {
             // A null handler given to FieldSigner is what brings the no-handler failure.
             zv::host::FieldSigner(*t.host_, nullptr).sign(*doc.document(), request);
             return {};
         });
     },
     u"No signature handler is loaded.", u"Обработчик подписи не загружен.", win::ERROR_NOT_SUPPORTED},
    {"document_gone_after_a_save",
     [](HostMessages& t) {
         const fs::path file = t.document();
         zv::host::AutomationDocument doc(*t.host_);
         EXPECT_EQ(doc.Open(file), -1);
         // The script object is kept across the first signing; with the file then removed, the
         // second call finds no open document and cannot reopen it, so the expected text is a
         // prefix followed by the reader's detail.
         zv::host::ScriptObject* script = doc.GetJSObject();
         EXPECT_TRUE(script->call("ZVSign", SignArgs{}.list()).boolean);
         fs::remove(file);
         return HostMessages::answerOf([&] { return script->call("ZVSign", SignArgs{}.list()); });
     },
     u"No document is open. The document cannot be opened: ", u"Документ не открыт. Не удалось открыть документ: ",
     win::ERROR_INVALID_HANDLE},
};

// Restarts the host in the case's language before provoking the failure, and prints the code in
// hex when it differs.
TEST_P(HostMessagesIn, TextAndCode) {
    const auto& [c, language] = GetParam();
    // Structured bindings cannot be captured directly before C++20, so the language is copied into
    // an init-capture.
    restartHost([language = language](zv::host::HostOptions& o) { o.language = language; });
    const Failure f = c.provoke(*this);
    const std::u16string expected = language == zv::host::HostLanguage::Russian ? c.russian : c.english;
    EXPECT_TRUE(matches(f.text, expected)) << Zarvena::text::utf16ToUtf8(f.text);
    EXPECT_EQ(f.code, c.code) << std::hex << f.code;
}

INSTANTIATE_TEST_SUITE_P(Failures, HostMessagesIn,
                         ::testing::Combine(::testing::ValuesIn(kMessages),
                                            ::testing::Values(zv::host::HostLanguage::English,
                                                              zv::host::HostLanguage::Russian)),
                         [](const auto& p) {
                             // Each test name ends in _ru or _en, so the two language runs of one
                             // case are told apart.
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) == zv::host::HostLanguage::Russian ? "_ru" : "_en");
                         });

// The document that cannot be opened says so in the host's words, then the
// reader's details.
TEST_F(HostMessages, OpenFailureInEitherLanguage) {
    // "not a PDF" cannot be opened: Open returns 0, and lastError starts with the host's words in
    // the current language, followed by the reader's own message, which mentions startxref.
    const fs::path file = scratch_ / "broken.pdf";
    writeFile(file, "not a PDF");
    for (auto [language, start] : {std::pair{zv::host::HostLanguage::English, "The document cannot be opened: "},
                                   std::pair{zv::host::HostLanguage::Russian, "Не удалось открыть документ: "}}) {
        // The host is restarted for each language, so the second pass does not reuse the first
        // host's setting.
        restartHost([language = language](zv::host::HostOptions& o) { o.language = language; });
        zv::host::AutomationDocument doc(*host_);
        EXPECT_EQ(doc.Open(file), 0);
        EXPECT_EQ(doc.lastError().rfind(start, 0), 0u) << doc.lastError();
        EXPECT_NE(doc.lastError().find("startxref"), std::string::npos) << doc.lastError();
    }
}

}  // namespace
