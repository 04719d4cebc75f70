#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeCore.h"
#include "FakeHost.h"
#include "ZarvenaPDF/DSHandler.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/PluginState.h"
#include "messages/MessageCatalogue.h"
#include "zvlib/TextCodec.h"

namespace plugintest {

inline std::string cp1251(const std::u16string& s) { return Zarvena::text::utf16ToCp1251(s); }
inline std::u16string u16(const std::string& utf8) { return Zarvena::text::utf8ToUtf16(utf8); }

// Names parameterised tests after their case's name.
struct CaseName {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return info.param.name;
    }
};

// A plug-in state over the host double and the fake core, its handler
// tables imported and its handler registered; English texts unless a test
// switches.
class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        state.host = &host;
        state.core = &core;
        state.language = 0;
        for (const char* t : {"PubSecHFT", "DigSigHFT", "Forms"}) state.tables.put(t, 1, host.importTable(t, 1));
        handler = std::make_unique<zv::plugin::DSHandler>(state);
        ASSERT_TRUE(handler->RegisterHandler());
        ASSERT_TRUE(handler->registered());
    }
    void TearDown() override { handler.reset(); }

    zv::plugin::CHandlerEngine& engine() { return *handler->recordEngine(); }
    ZvHandlerRecord& record() { return handler->record(); }
    std::u16string text(std::uint32_t code) const { return zv::messages::messageText(code, state.language); }
    std::u16string exception(std::int32_t index = 0) {
        return host.takeText(handler->GetTextProperty(nullptr, "exception", index));
    }
    // The script's ErrorInfo.Message line for a text, as the plug-in writes it.
    static std::string errorLine(const std::u16string& t) { return zv::plugin::errorInfoLine(t); }

    FakeHost host;
    FakeCore core;
    zv::plugin::PluginState state;
    std::unique_ptr<zv::plugin::DSHandler> handler;
};

}  // namespace plugintest
