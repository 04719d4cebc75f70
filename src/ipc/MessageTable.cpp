/*
 * Builds, at compile time, the table of request and reply layouts for every operation in
 * ZV_CORE_OPERATIONS. For each operation the generic layer carries, it also checks with
 * static_assert that the shape derived from the C++ signature matches the listed layout. The
 * entries are sorted by request id, and the ids are checked to be even and unique before the
 * program can build. At run time, lookups scan that fixed table, and checkArguments compares
 * received values against the slots of one entry.
 */
#include "ipc/MessageTable.h"

#include <algorithm>
#include <array>

#include "ipc/MessageIds.h"
#include "ipc/PlainShape.h"

namespace zv::ipc {
namespace {

using core::OperationKind;

// Request and reply layouts, in message order, as the operation list states
// them.
namespace layout {
using namespace slot;
// Each operation gets two arrays, <name>Request and <name>Reply, built from its parenthesised slot
// lists; kTable below refers to them by those names.
#define ZV_LAYOUTS(name, id, kind, result, params, args, request, reply) \
    constexpr std::array name##Request{ZV_CORE_UNPAREN request};         \
    constexpr std::array name##Reply{ZV_CORE_UNPAREN reply};
ZV_CORE_OPERATIONS(ZV_LAYOUTS)
#undef ZV_LAYOUTS
}  // namespace layout

// What the generic layer sends and expects for an operation must be what the
// list states.
#define ZV_CHECK_SHAPE(name, id, kind, ...)                                                                           \
    ZV_CORE_SELECT(                                                                                                   \
        kind, (),                                                                                                     \
        (static_assert(                                                                                               \
             sameSlots(PlainShape<OperationKind::kind, &core::IPdfCore::name>::request, layout::name##Request),       \
             #name ": the request differs from the parameters");                                                      \
         static_assert(sameSlots(PlainShape<OperationKind::kind, &core::IPdfCore::name>::reply, layout::name##Reply), \
                       #name ": the reply differs from the parameters");))
ZV_CORE_OPERATIONS(ZV_CHECK_SHAPE)
#undef ZV_CHECK_SHAPE

constexpr std::size_t kOperations = [] {
    // One increment per list entry, so kOperations always matches the list with no hand-kept
    // count.
    std::size_t n = 0;
#define ZV_COUNT(...) ++n;
    ZV_CORE_OPERATIONS(ZV_COUNT)
#undef ZV_COUNT
    return n;
}();

// In id order.
constexpr std::array<MessageSpec, kOperations> kTable = [] {
    std::array<MessageSpec, kOperations> table{{
#define ZV_MESSAGE(name, id, ...) {request::name, #name, layout::name##Request, layout::name##Reply},
        ZV_CORE_OPERATIONS(ZV_MESSAGE)
#undef ZV_MESSAGE
    }};
    // The list need not be in id order; sorting lets validIds find duplicates by comparing
    // neighbours only, e.g. ids 4, 2, 4 become 2, 4, 4.
    std::sort(table.begin(), table.end(),
              [](const MessageSpec& a, const MessageSpec& b) { return a.requestId < b.requestId; });
    return table;
}();

constexpr bool validIds() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].requestId % 2 != 0) return false;
        if (i > 0 && kTable[i].requestId == kTable[i - 1].requestId) return false;
    }
    return true;
}
static_assert(validIds(), "request ids are even and each is used once");

}  // namespace

std::span<const MessageSpec> messageTable() { return kTable; }

const MessageSpec* findRequest(std::uint32_t requestId) {
    // A linear scan over the static table; the returned pointer stays valid for the whole run.
    for (const MessageSpec& spec : kTable)
        if (spec.requestId == requestId) return &spec;
    return nullptr;
}

ArgumentCheck checkArguments(const std::vector<Value>& values, std::span<const Slot> slots) {
    // The count is checked first, e.g. 2 values against 3 slots give CountError even if both tags
    // fit.
    if (values.size() != slots.size()) return ArgumentCheck::CountError;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (values[i].tag != slots[i].tag && values[i].tag != slots[i].nullTag) return ArgumentCheck::TagError;
    return ArgumentCheck::Ok;
}

}  // namespace zv::ipc
