// The handler record, registration, property answers, operation brackets,
// PerformOperation and the failure boundary.

#include <gtest/gtest.h>

#include "PluginFixture.h"

namespace plugintest {
namespace {

// Adds nothing to PluginFixture; each test uses its host, core, state, handler and the record()
// and engine() accessors.
class Handler : public PluginFixture {};

// The handler is registered on entry, so a second RegisterHandler answers false; the handler name
// is an atom, looked up through host.atoms by its value.
TEST_F(Handler, RecordCarriesItsEntriesAndRegistersOnce) {
    EXPECT_EQ(record().size, ZV_HANDLER_RECORD_SIZE);
    EXPECT_EQ(record().engine, handler->recordEngine());
    EXPECT_NE(record().GetSigValue, nullptr);
    EXPECT_NE(record().CreateAppearance, nullptr);
    EXPECT_EQ(record().reserved18, nullptr);
    EXPECT_FALSE(handler->RegisterHandler());
    EXPECT_EQ(host.atoms[state.handlerName], "Zarvena PDF");

    // The record's entries reach the handler; a null engine is the record's.
    EXPECT_EQ(record().GetBoolProperty(nullptr, "signVisible", 0), 1);
    // A second engine from NewEngine has flags of its own: beginning operation 13 without user
    // interface clears interactive on it while the record's engine keeps 1.
    void* second = record().NewEngine();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(record().BeginOperation(second, nullptr, 13, nullptr, nullptr, 0), 1);
    EXPECT_EQ(static_cast<zv::plugin::CHandlerEngine*>(second)->interactive, 0);
    EXPECT_EQ(engine().interactive, 1);
    record().DestroyEngine(second);
    // DestroyEngine must tolerate null.
    record().DestroyEngine(nullptr);

    // Unregistering destroys every callback made, shown by equal counts, and drops the record's
    // engine, which the no-engine answers below depend on.
    handler->UnregisterHandler();
    EXPECT_TRUE(host.registered.empty());
    EXPECT_EQ(host.callbacksCreated, host.callbacksDestroyed);
    EXPECT_EQ(handler->recordEngine(), nullptr);
    // Without engine every entry answers its no-engine value.
    EXPECT_EQ(handler->GetBoolProperty(nullptr, "signVisible", 0), 0);
    // version answers 1 whatever the default, while appearances falls back to it; the uiName text
    // needs no engine, the exception text does.
    EXPECT_EQ(handler->GetInt32Property(nullptr, "version", 7), 1);
    EXPECT_EQ(handler->GetInt32Property(nullptr, "appearances", 7), 7);
    EXPECT_EQ(handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 1), -1);
    EXPECT_EQ(handler->PerformOperation(nullptr, 1, nullptr, 0), -2);
    EXPECT_EQ(handler->GetSigValue(nullptr, nullptr), -1);
    EXPECT_EQ(host.takeText(handler->GetTextProperty(nullptr, "uiName", 0)), u"Zarvena PDF");
    EXPECT_EQ(handler->GetTextProperty(nullptr, "exception", -1), nullptr);
}

// Refused by the host, RegisterHandler answers true and leaves neither a registration nor
// callbacks behind.
TEST_F(Handler, RefusedRegistrationTearsTheHandlerDown) {
    handler->UnregisterHandler();
    host.acceptRegistration = false;
    EXPECT_TRUE(handler->RegisterHandler());
    EXPECT_FALSE(handler->registered());
    EXPECT_FALSE(handler->callbacksCreated());
    EXPECT_EQ(host.callbacksCreated, host.callbacksDestroyed);
}

TEST_F(Handler, RegistrationNeedsTheHandlerTables) {
    handler->UnregisterHandler();
    state.tables.clear();
    EXPECT_FALSE(handler->RegisterHandler());
}

// Listed keys answer from a fixed table whatever default is given; other keys echo the default,
// which is why signature appears with both defaults and the wrong-case SignVisible gives 0. A null
// key echoes the default too.
TEST_F(Handler, BoolPropertiesFollowTheCapabilityTable) {
    struct Case {
        const char* key;
        ZvBool16 defaultValue;
        ZvBool16 answer;
    };
    const Case cases[] = {
        {"signVisible", 0, 1},
        {"signInvisible", 0, 1},
        {"signAuthor", 0, 1},
        {"docEncrypt", 1, 0},
        {"docDecrypt", 1, 0},
        {"exportContact", 0, 1},
        {"signPKCS1", 1, 0},
        {"signPKCS7", 0, 1},
        {"signPKCS1Digest", 0, 1},
        {"signPKCS7DetachedDigest", 0, 1},
        {"signFDF", 0, 1},
        {"hashSHA256", 0, 1},
        {"signCustomAP", 1, 0},
        {"signETSIPAdES", 0, 1},
        {"signETSIPAdESDetachedDigest", 0, 1},
        {"isLoggedIn", 0, 1},
        {"signature", 1, 1},
        {"signature", 0, 0},
        {"SignVisible", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(handler->GetBoolProperty(nullptr, c.key, c.defaultValue), c.answer) << c.key;
    EXPECT_EQ(handler->GetBoolProperty(nullptr, nullptr, 1), 1);
}

TEST_F(Handler, NamePropertiesAndAppearanceList) {
    // Both handler-name properties give the same atom; any other key, or none, gives the null
    // atom.
    EXPECT_EQ(handler->GetAtomProperty(nullptr, "DigSigHandlerName"), state.handlerName);
    EXPECT_EQ(handler->GetAtomProperty(nullptr, "PubSecHandlerName"), state.handlerName);
    EXPECT_EQ(handler->GetAtomProperty(nullptr, "uiName"), ZV_NULL_ATOM);
    EXPECT_EQ(handler->GetAtomProperty(nullptr, nullptr), ZV_NULL_ATOM);

    // Index 1 of two names is Plain; 2 is one past the end and -1 below the start, so both give
    // null.
    host.appearanceNames = {u"Stamp", u"Plain"};
    EXPECT_EQ(handler->GetInt32Property(nullptr, "appearances", 0), 2);
    EXPECT_EQ(handler->GetInt32Property(nullptr, "other", 5), 5);
    EXPECT_EQ(handler->GetInt32Property(nullptr, nullptr, 5), 5);
    EXPECT_EQ(host.takeText(handler->GetTextProperty(nullptr, "appearances", 1)), u"Plain");
    EXPECT_EQ(handler->GetTextProperty(nullptr, "appearances", 2), nullptr);
    EXPECT_EQ(handler->GetTextProperty(nullptr, "appearances", -1), nullptr);

    // Language 1 is Russian: uiName changes, while the two handler names stay Latin.
    state.language = 1;
    EXPECT_EQ(host.takeText(handler->GetTextProperty(nullptr, "uiName", 0)), u"Зарвена PDF");
    EXPECT_EQ(host.takeText(handler->GetTextProperty(nullptr, "PubSecHandlerName", 0)), u"ZarvenaPDF");
    EXPECT_EQ(host.takeText(handler->GetTextProperty(nullptr, "DigSigHandlerName", 0)), u"ZarvenaPDF");
    for (const char* key : {"loginName", "loginPath", "other"})
        EXPECT_EQ(handler->GetTextProperty(nullptr, key, 0), nullptr);
    EXPECT_EQ(handler->GetTextProperty(nullptr, nullptr, 0), nullptr);
    // No failure yet: only index -1 gets the parameter text.
    EXPECT_EQ(handler->GetTextProperty(nullptr, "exception", 0), nullptr);
    EXPECT_EQ(exception(-1), u"Значение параметра задано неправильно.");
    // Zero live texts shows takeText gave back each text the handler returned, and the rejected
    // keys made none.
    EXPECT_EQ(host.liveTexts, 0);
}

// Operations 8, 19 and 25 answer 0, whether or not they ask for user interface; the loop never
// begins operation 1, so nothing authenticates.
TEST_F(Handler, BeginOperationAnswersAndFlags) {
    struct Case {
        std::int32_t operation;
        ZvBool16 withUI;
        std::int32_t answer;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{2, 1, 1}, Case{4, 0, 1}, Case{8, 0, 0}, Case{14, 0, 1}, Case{18, 0, 1},
                          Case{19, 0, 0}, Case{25, 1, 0}, Case{3, 0, 1}, Case{12, 0, 1}, Case{13, 1, 1}}) {
        EXPECT_EQ(handler->BeginOperation(nullptr, nullptr, c.operation, nullptr, nullptr, c.withUI), c.answer)
            << c.operation;
    }
    EXPECT_EQ(engine().authenticated, 0) << "operations without user interface never authenticate";

    // showAlerts and authenticated follow the latest operation 1: both stay 0 without user
    // interface and become 1 with it.
    handler->BeginOperation(nullptr, nullptr, 13, nullptr, nullptr, 0);
    handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 0);
    EXPECT_EQ(engine().interactive, 0);
    EXPECT_EQ(engine().customAppearanceAllowed, 1);
    EXPECT_EQ(engine().showAlerts, 0);
    EXPECT_EQ(engine().authenticated, 0);
    handler->BeginOperation(nullptr, nullptr, 1, nullptr, nullptr, 1);
    EXPECT_EQ(engine().showAlerts, 1);
    EXPECT_EQ(engine().authenticated, 1);
}

// Operations 1, 2, 3, 7, 9, 11 and 12 wait for authentication, 0, 4, 5 and 17 are ready at once,
// 18 and 30 are not; Authenticate with a last argument of 0 changes nothing, with 1 it makes
// operation 2 ready.
TEST_F(Handler, ReadinessFollowsAuthentication) {
    for (std::int32_t op : {1, 2, 3, 7, 9, 11, 12}) EXPECT_EQ(handler->IsOperationReady(nullptr, op), 0) << op;
    for (std::int32_t op : {0, 4, 5, 17}) EXPECT_EQ(handler->IsOperationReady(nullptr, op), 1) << op;
    for (std::int32_t op : {18, 30}) EXPECT_EQ(handler->IsOperationReady(nullptr, op), 0) << op;
    EXPECT_EQ(handler->Authenticate(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(handler->IsOperationReady(nullptr, 2), 0);
    EXPECT_EQ(handler->Authenticate(nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(handler->IsOperationReady(nullptr, 2), 1);
}

// A zero in the checked argument answers -1, anything else the fixed success value.
TEST_F(Handler, FixedAnswers) {
    EXPECT_EQ(handler->AnswerFlag(nullptr, nullptr, 3), 1);
    EXPECT_EQ(handler->AnswerFlag(nullptr, nullptr, 0), -1);
    EXPECT_EQ(handler->AnswerTriple(nullptr, 1, nullptr, 2, 3), 0);
    EXPECT_EQ(handler->AnswerTriple(nullptr, 1, nullptr, 0, 3), -1);
    EXPECT_EQ(handler->AnswerSecond(nullptr, 5), 1);
    EXPECT_EQ(handler->AnswerSecond(nullptr, 0), -1);
    EXPECT_EQ(handler->EndOperation(nullptr, 4), 1);
}

// PerformOperation 1: the certificate as hexadecimal text.
TEST_F(Handler, ScriptCertificateFromHexText) {
    // An odd count of digits makes the last one a byte of its own: 308 gives 0x30 and 0x08. Case
    // does not matter; an empty text, a non-hex digit or a space answers 0 before any search.
    struct Case {
        std::u16string hex;
        std::int32_t answer;
        Bytes searched;  // empty: no search
    };
    const Case cases[] = {
        {u"3082", 1, {0x30, 0x82}}, {u"308", 1, {0x30, 0x08}}, {u"ab0F", 1, {0xAB, 0x0F}}, {u"", 0, {}},
        {u"30G2", 0, {}},           {u"30 82", 0, {}},
    };
    for (const Case& c : cases) {
        core.searched.clear();
        FakeDict* parameters = host.dict();
        host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", c.hex);
        EXPECT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), c.answer);
        if (c.searched.empty()) {
            EXPECT_TRUE(core.searched.empty());
        } else {
            ASSERT_EQ(core.searched.size(), 1u);
            EXPECT_EQ(core.searched[0], c.searched);
        }
    }
    // One certificate and one store at a time, however often it is asked.
    EXPECT_EQ(core.liveCertificates, 1);
    EXPECT_EQ(core.liveStores, 1);
    EXPECT_EQ(engine().authenticated, 1);
    EXPECT_EQ(handler->IsOperationReady(nullptr, 2), 1);

    // A failed search answers 0 and also drops the certificate kept from before, leaving none
    // alive.
    core.findOk = false;
    FakeDict* parameters = host.dict();
    host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", u"3082");
    EXPECT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), 0);
    EXPECT_EQ(engine().certificate, nullptr);
    EXPECT_EQ(core.liveCertificates, 0);

    // Without the oEndUserSignCert entry the answer is 0, yet the failing parameters with a last
    // argument of 1 answer 1, and operation 5 answers 0.
    EXPECT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(host.dict()), 0), 0);
    EXPECT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 1), 1);
    EXPECT_EQ(handler->PerformOperation(nullptr, 5, FakeHost::asDict(parameters), 0), 0);
}

TEST_F(Handler, CertificateListForTheHost) {
    // Operation 7 puts each exported certificate into a certs dictionary keyed by its position as
    // text, 0 and 1 here; null parameters still answer 1, while an empty export answers 0.
    core.exported = {{0x30, 0x01}, {0x30, 0x02, 0x03}};
    FakeDict* parameters = host.dict();
    EXPECT_EQ(handler->PerformOperation(nullptr, 7, FakeHost::asDict(parameters), 0), 1);
    const ZvDict* certs = host.getDict(FakeHost::asDict(parameters), "certs");
    ASSERT_NE(certs, nullptr);
    EXPECT_EQ(host.dictCount(certs), 2);
    const auto second = host.getBinary(certs, "1");
    ASSERT_TRUE(second);
    EXPECT_EQ(Bytes(second->begin(), second->end()), (Bytes{0x30, 0x02, 0x03}));
    EXPECT_EQ(handler->PerformOperation(nullptr, 7, nullptr, 0), 1);

    core.exported.clear();
    EXPECT_EQ(handler->PerformOperation(nullptr, 7, FakeHost::asDict(host.dict()), 0), 0);

    // On an export error two script lines follow: the error line, then ErrorInfo.Code holding the
    // result in decimal, 0x80092004 being 2148081668. With user interface the text also goes to an
    // alert, its parts split by newlines; liveMemory 0 shows host memory from the export was given
    // back.
    core.exportResult = 0x80092004;
    core.exportCode = 117;
    EXPECT_EQ(handler->PerformOperation(nullptr, 7, FakeHost::asDict(host.dict()), 0), 0);
    ASSERT_GE(host.scripts.size(), 2u);
    EXPECT_EQ(host.scripts[host.scripts.size() - 2], errorLine(text(117) + u"---[0x80092004]Some error."));
    EXPECT_EQ(host.lastScript(), "ErrorInfo.Code = \"2148081668\";");
    EXPECT_EQ(handler->PerformOperation(nullptr, 7, FakeHost::asDict(host.dict()), 1), 0);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].second, text(117) + u"\n\n---\n[0x80092004]\nSome error.");
    EXPECT_EQ(host.liveMemory, 0);
}

// Every guarded entry turns an unexpected failure into its own line.
TEST_F(Handler, BoundaryNamesTheEntryOfAnUnexpectedFailure) {
    // throwIn makes the named core call throw; PerformOperation then answers -2, the other entries
    // -1, and the exception text is unexpectedFailureText with a number of the entry's own, so
    // different entries give different texts.
    FakeDict* parameters = host.dict();
    host.putText(host.putDict(*parameters, "oEndUserSignCert"), "binary", u"3082");
    core.throwIn = "FindCertificate";
    EXPECT_EQ(handler->PerformOperation(nullptr, 1, FakeHost::asDict(parameters), 0), -2);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(235));
    // cp1251 turns the text into single bytes so its prefix and file name can be searched.
    const std::string text = cp1251(exception());
    EXPECT_EQ(text.rfind("Error at File: ", 0), 0u);
    EXPECT_NE(text.find("DSHandler.cpp, Line: 235"), std::string::npos);

    core.throwIn = "GetSignatureSize";
    ZvSigValueRequest size{};
    EXPECT_EQ(handler->GetSigValue(nullptr, &size), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(432));

    core.throwIn = "CreateVerifyContext";
    FakeSource source;
    FakeDict* certificates = host.dict();
    // The certificate blob comes from host.allocate, as a binary entry in a host dictionary would.
    host.putBinary(FakeHost::asDict(certificates), "0", host.allocate(1), 1);
    const std::uint8_t signature[] = {0x30, 0x00};
    ZvValidateRequest validate{sizeof validate,
                               signature,
                               2,
                               FakeHost::asDict(certificates),
                               FakeHost::asDict(host.dict()),
                               FakeHost::asDict(host.dict()),
                               FakeHost::asSource(&source)};
    EXPECT_EQ(handler->ValidateSignature(nullptr, &validate), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(442));

    core.throwIn = "ShowValidationStatus";
    ZvValidationDialogRequest status{sizeof status, nullptr, FakeHost::asDict(host.dict()), 0};
    EXPECT_EQ(handler->ShowValidationDialog(nullptr, &status), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(453));

    core.throwIn = "ShowSignatureProperties";
    ZvPropertiesDialogRequest properties{sizeof properties,
                                         nullptr,
                                         FakeHost::asDict(host.dict()),
                                         FakeHost::asDict(host.dict()),
                                         FakeHost::asDict(host.dict()),
                                         FakeHost::asDict(host.dict()),
                                         9};
    EXPECT_EQ(handler->ShowPropertiesDialog(nullptr, &properties), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(464));

    core.throwIn = "GetEncodedCertificate";
    // GetSigProperties works from a certificate already on the engine, so the test puts a handle
    // there and raises liveCertificates as if the core had made it.
    engine().certificate = FakeCore::handle(0xC1);
    ++core.liveCertificates;
    engine().interactive = 0;
    ZvSigPropertiesRequest props{};
    props.parameters = FakeHost::asDict(host.dict());
    props.certificates = FakeHost::asDict(host.dict());
    EXPECT_EQ(handler->GetSigProperties(nullptr, &props), -1);
    EXPECT_EQ(exception(), zv::plugin::DSHandler::unexpectedFailureText(406));
}

}  // namespace
}  // namespace plugintest
