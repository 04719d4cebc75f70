// The message table as the plug-ins and brokers already in use know it: the
// ids, names and layouts of these operations are fixed, whatever the
// operation list derives them from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/MessageIds.h"
#include "ipc/MessageTable.h"

using namespace zv::ipc;

namespace {

// One letter a slot: I integer, N number, H handle, S/s text, W/w wide text,
// B/b bytes; lower case where the null value may stand in.
std::string letters(std::span<const Slot> slots) {
    // Turns a slot list into one letter per slot, so that layouts compare as short strings. A slot
    // whose nullTag differs from its tag is written in lower case. Any tag outside the six listed
    // gives '?', which matches no expected layout.
    std::string out;
    for (const Slot& slot : slots) {
        const bool orNull = slot.nullTag != slot.tag;
        switch (slot.tag) {
            case Tag::Integer:
                out += 'I';
                break;
            case Tag::ULong:
                out += 'N';
                break;
            case Tag::Handle:
                out += 'H';
                break;
            case Tag::String:
                out += orNull ? 's' : 'S';
                break;
            case Tag::WideString:
                out += orNull ? 'w' : 'W';
                break;
            case Tag::Bytes:
                out += orNull ? 'b' : 'B';
                break;
            default:
                out += '?';
        }
    }
    return out;
}

struct Layout {
    std::uint32_t id;
    const char* operation;
    const char* request;
    const char* reply;
};

// Request ids are even and rise by 2, with 18 absent, and each reply id is the request id plus one
// (58 answers on 59). For example, "HNw" means a handle, a number, and wide text that may be null.
const std::vector<Layout> kLayouts = {
    {0, "ShowAboutDialog", "HN", "II"},
    {2, "ShowValidationStatus", "HNw", "N"},
    {4, "CreateVerifyContext", "N", "H"},
    {6, "BeginVerify", "bbH", "BNNN"},
    {8, "GetTimestampToken", "HNN", "bNNN"},
    {10, "UpdateVerify", "HbN", "NN"},
    {12, "GetVerifyResult", "H", "B"},
    {14, "DestroyVerifyContext", "H", "I"},
    {16, "ShowSignatureProperties", "HbbbwbNw", "NNN"},
    {20, "CloseCertificateStore", "HN", "I"},
    {22, "SelectCertificate", "HHH", "HHWNNSNN"},
    {24, "ExportCertificates", "N", "bbNN"},
    {26, "GetCertificateChain", "H", "bb"},
    {28, "GetEncodedCertificate", "HNN", "bN"},
    {30, "GetCertificateText", "Hs", "W"},
    {32, "FindCertificate", "b", "HH"},
    {34, "FreeCertificate", "H", "I"},
    {36, "GetSignatureSize", "N", "N"},
    {38, "CreateSignContext", "N", "H"},
    {40, "BeginSign", "HwHNwwwNNH", "NN"},
    {42, "UpdateSign", "HbN", "NN"},
    {44, "FinishSign", "HN", "bNN"},
    {46, "DestroySignContext", "H", "I"},
    {48, "GetErrorText", "N", "W"},
    {50, "GetLanguage", "N", "W"},
    {52, "RegisterDefaultHandler", "sNN", "S"},
    {54, "GetShowHostWindow", "N", "N"},
    {56, "ReadFileData", "sNN", "bNN"},
    {58, "GetImageSize", "s", "NNN"},
};

// Each expected entry is looked up by id; its stored id, operation name and both layouts must then
// match. SCOPED_TRACE names the operation in any failure.
TEST(MessageTable, IdsNamesAndLayoutsStayFixed) {
    for (const Layout& expected : kLayouts) {
        SCOPED_TRACE(expected.operation);
        const MessageSpec* entry = findRequest(expected.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->requestId, expected.id);
        EXPECT_STREQ(entry->operation, expected.operation);
        EXPECT_EQ(letters(entry->request), expected.request);
        EXPECT_EQ(letters(entry->reply), expected.reply);
    }
    // 18 falls in the gap between 16 and 20 and must find nothing.
    EXPECT_EQ(findRequest(18), nullptr);
    EXPECT_EQ(request::GetImageSize, 58u);
    EXPECT_EQ(request::replyTo(request::GetImageSize), 59u);
}

// Walks the whole table. Each id must be even and strictly larger than the one before, findRequest
// must return the address of that same entry, and the odd id after it (its reply id) must find
// nothing.
TEST(MessageTable, InIdOrderAndOnlyEvenIds) {
    const std::span<const MessageSpec> table = messageTable();
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].requestId % 2, 0u) << table[i].operation;
        if (i > 0) {
            EXPECT_LT(table[i - 1].requestId, table[i].requestId) << table[i].operation;
        }
        EXPECT_EQ(findRequest(table[i].requestId), &table[i]);
        EXPECT_EQ(findRequest(table[i].requestId + 1), nullptr) << table[i].operation;
    }
}

}  // namespace
