#pragma once

// The wire shape of an operation the generic layer carries, derived from its
// C++ signature and its kind (CoreOperations.h) through the parameter types
// (WireParam.h): which parameter fills which request or reply slot.
//
//   request   the inputs' slots in order, or one ignored number when there
//             are none
//   reply     Query:   the outputs' slots
//             Checked: the outputs', then the boolean as a number
//             Status:  the outputs' but the message code, then the result
//                      code, then the message code
//             Release: the acknowledgement

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "contracts/PdfCore.h"
#include "ipc/Slot.h"
#include "ipc/WireParam.h"

namespace zv::ipc {

namespace shape {

// The C++ parameters as wire parameters: a byte pointer and its length are
// one.
template <typename Done, typename... P>
struct Group {
    using type = Done;
};
template <std::size_t Width, typename Done, typename... Rest>
struct GroupNext;
template <typename... W, typename P, typename... Rest>
struct Group<std::tuple<W...>, P, Rest...> : GroupNext<WireParam<P>::width, std::tuple<W..., WireParam<P>>, Rest...> {};
template <typename Done, typename... Rest>
struct GroupNext<1, Done, Rest...> : Group<Done, Rest...> {};
template <typename Done, typename Length, typename... Rest>
struct GroupNext<2, Done, Length, Rest...> : Group<Done, Rest...> {
    static_assert(std::is_same_v<Length, std::uint32_t>, "a byte pointer is followed by its length");
};

template <typename F>
struct Signature;
template <typename R, typename... P>
struct Signature<R (core::IPdfCore::*)(P...)> {
    using Result = R;
    using Params = std::tuple<P...>;
    using Wire = typename Group<std::tuple<>, P...>::type;
};

template <typename Wire, std::size_t... I>
constexpr auto heldTuple(std::index_sequence<I...>) -> std::tuple<typename std::tuple_element_t<I, Wire>::Held...>;

}  // namespace shape

// Calls f(std::integral_constant<std::size_t, I>) for each wire parameter.
template <typename Wire, typename F>
void forEachParam(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }
    (std::make_index_sequence<std::tuple_size_v<Wire>>{});
}

template <core::OperationKind Kind, auto Member>
struct PlainShape {
    static_assert(Kind != core::OperationKind::Custom);
    using Signature = shape::Signature<decltype(Member)>;
    using Result = typename Signature::Result;
    using Params = typename Signature::Params;
    using Wire = typename Signature::Wire;
    // What the broker holds for each wire parameter during the call.
    using Held = decltype(shape::heldTuple<Wire>(std::make_index_sequence<std::tuple_size_v<Wire>>{}));

    static constexpr std::size_t count = std::tuple_size_v<Wire>;

    template <std::size_t I>
    using Param = std::tuple_element_t<I, Wire>;

    static constexpr std::array<Direction, count> directions = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Direction, count>{Param<I>::direction...};
    }
    (std::make_index_sequence<count>{});
    static constexpr std::array<Slot, count> slots = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Slot, count>{Param<I>::slot...};
    }
    (std::make_index_sequence<count>{});

    // The first C++ parameter of each wire parameter.
    static constexpr std::array<std::size_t, count> offset = []<std::size_t... I>(std::index_sequence<I...>) {
        const std::array<std::size_t, count> widths{Param<I>::width...};
        std::array<std::size_t, count> at{};
        std::size_t next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            at[i] = next;
            next += widths[i];
        }
        return at;
    }
    (std::make_index_sequence<count>{});

    static constexpr std::size_t inputs =
        static_cast<std::size_t>(std::count(directions.begin(), directions.end(), Direction::In));
    static constexpr std::size_t outputs = count - inputs;

    static_assert(Kind != core::OperationKind::Status || std::is_same_v<Param<count - 1>, WireParam<std::int32_t*>>,
                  "a Status operation ends with the message code");
    static_assert(Kind != core::OperationKind::Release ||
                      (outputs == 0 && count > 0 && directions[0] == Direction::In && slots[0] == slot::Handle),
                  "a Release operation gives back the handle in its first parameter and has no outputs");
    static_assert(Kind == core::OperationKind::Status || std::is_same_v<Result, bool>);
    static_assert(Kind != core::OperationKind::Status || std::is_same_v<Result, std::uint32_t>);

    // Where each wire parameter travels: its request slot for an input, its
    // reply slot for an output.
    static constexpr std::array<std::size_t, count> position = [] {
        std::array<std::size_t, count> at{};
        std::size_t in = 0;
        std::size_t out = 0;
        for (std::size_t i = 0; i < count; ++i) at[i] = directions[i] == Direction::In ? in++ : out++;
        // Status: the result code goes before the message code.
        if constexpr (Kind == core::OperationKind::Status) at[count - 1] += 1;
        return at;
    }();
    // The reply slot of the result (Checked, Status).
    static constexpr std::size_t resultIndex = Kind == core::OperationKind::Status ? outputs - 1 : outputs;

    static constexpr std::size_t requestSize = std::max<std::size_t>(inputs, 1);
    static constexpr std::size_t replySize = Kind == core::OperationKind::Release ? 1
                                             : Kind == core::OperationKind::Query ? outputs
                                                                                  : outputs + 1;

    static_assert(replySize >= kMinArguments && replySize <= kMaxArguments && requestSize <= kMaxArguments,
                  "a message carries 1 to 10 values");

    static constexpr std::array<Slot, requestSize> request = [] {
        std::array<Slot, requestSize> layout{slot::Number};
        for (std::size_t i = 0; i < count; ++i)
            if (directions[i] == Direction::In) layout[position[i]] = slots[i];
        return layout;
    }();
    static constexpr std::array<Slot, replySize> reply = [] {
        std::array<Slot, replySize> layout{};
        if constexpr (Kind == core::OperationKind::Release) {
            layout[0] = slot::Integer;
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (directions[i] == Direction::Out) layout[position[i]] = slots[i];
            if constexpr (Kind != core::OperationKind::Query) layout[resultIndex] = slot::Number;
        }
        return layout;
    }();
};

template <std::size_t N, std::size_t M>
constexpr bool sameSlots(const std::array<Slot, N>& a, const std::array<Slot, M>& b) {
    if constexpr (N != M) {
        return false;
    } else {
        for (std::size_t i = 0; i < N; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }
}

}  // namespace zv::ipc
