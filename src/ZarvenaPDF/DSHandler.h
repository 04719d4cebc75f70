#pragma once

#include <cstdint>
#include <memory>

#include "ZarvenaPDF/CHandlerEngine.h"
#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The plug-in's signature handler as the host's public-key security table
// sees it: the handler record with its entries, the engines, the answers to
// the host's property queries, the operation brackets, and the boundary at
// which every failure becomes the engine's last error text.
//
// Entries take the engine the host passes; a null one means the record's
// engine, and without that the entry gives its no-engine answer. The record's
// entries reach the handler registered last in the process.
class DSHandler {
public:
    explicit DSHandler(PluginState& state);
    ~DSHandler();
    DSHandler(const DSHandler&) = delete;
    DSHandler& operator=(const DSHandler&) = delete;

    // Makes the handler name, fills the record on the first call and hands it
    // to the host. False without the handler tables or when registered
    // already; true also when the host refuses (the handler is then torn
    // down again).
    bool RegisterHandler();
    void UnregisterHandler();

    bool registered() const { return registered_; }
    bool callbacksCreated() const { return callbacksCreated_; }
    ZvHandlerRecord& record() { return record_; }
    CHandlerEngine* recordEngine() { return recordEngine_.get(); }

    // Entries.
    void* NewEngine();
    void DestroyEngine(void* engine);
    ZvBool16 GetBoolProperty(void* engine, const char* key, ZvBool16 defaultValue);
    ZvAtom GetAtomProperty(void* engine, const char* key);
    std::int32_t GetInt32Property(void* engine, const char* key, std::int32_t defaultValue);
    ZvText* GetTextProperty(void* engine, const char* key, std::int32_t index);
    std::int32_t BeginOperation(void* engine, ZvDoc* document, std::int32_t operation, const ZvText* text,
                                ZvDict* parameters, ZvBool16 withUI);
    std::int32_t EndOperation(void* engine, std::int32_t operation);
    std::int32_t IsOperationReady(void* engine, std::int32_t operation);
    std::int32_t PerformOperation(void* engine, std::int32_t operation, ZvDict* parameters, ZvBool16 withUI);
    std::int32_t GetSigProperties(void* engine, ZvSigPropertiesRequest* request);
    std::int32_t Authenticate(void* engine, ZvDoc* document, const ZvText* text, ZvBool16 withUI);
    std::int32_t GetSigValue(void* engine, ZvSigValueRequest* request);
    std::int32_t ValidateSignature(void* engine, ZvValidateRequest* request);
    std::int32_t ShowValidationDialog(void* engine, ZvValidationDialogRequest* request);
    std::int32_t ShowPropertiesDialog(void* engine, ZvPropertiesDialogRequest* request);
    ZvText* GetValidationText(ZvDict* result, std::int32_t kind);
    std::int32_t CreateAppearance(void* engine, ZvObj** appearance, ZvAppearanceRequest* request);
    std::int32_t AnswerFlag(void* engine, void* any, std::int32_t flag);
    std::int32_t AnswerTriple(void* engine, std::int32_t a, void* any, std::int32_t b, std::int32_t c);
    std::int32_t AnswerSecond(void* engine, std::int32_t a);

    // The text the boundary gives an unexpected failure of an entry.
    static std::u16string unexpectedFailureText(int line);

    // The handler the record's entries reach; null when none is registered.
    static DSHandler* active();

private:
    CHandlerEngine* engineOf(void* engine);
    std::int32_t listCertificates(CHandlerEngine& engine, ZvDict* parameters, bool withUI);
    std::int32_t chooseScriptCertificate(CHandlerEngine& engine, ZvDict* parameters);
    template <typename Fn>
    std::int32_t boundary(CHandlerEngine& engine, int line, std::int32_t failure, Fn&& work) noexcept;
    void destroyCallbacks();

    PluginState& state_;
    ZvHandlerRecord record_{};
    std::unique_ptr<CHandlerEngine> recordEngine_;
    bool callbacksCreated_ = false;
    bool registered_ = false;
};

}  // namespace zv::plugin
