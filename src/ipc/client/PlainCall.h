#pragma once

// The proxy's side of the operations the generic layer carries: the inputs
// become the request, the reply's values go to the caller's outputs, as
// their parameter types say (ipc/WireParam.h).

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "contracts/MessageCodes.h"
#include "ipc/PlainShape.h"
#include "ipc/client/IpcClient.h"

namespace zv::ipc {

// A call that got no reply: the message code says so and the status is the
// result.
inline std::uint32_t ipcFailure(IpcStatus status, std::int32_t* messageCode) {
    if (messageCode != nullptr) *messageCode = core::MsgIpc;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(status));
}

template <core::OperationKind Kind, std::uint32_t Id, auto Member,
          typename Params = typename PlainShape<Kind, Member>::Params>
struct PlainCall;

template <core::OperationKind Kind, std::uint32_t Id, auto Member, typename... P>
struct PlainCall<Kind, Id, Member, std::tuple<P...>> {
    using Shape = PlainShape<Kind, Member>;
    using Wire = typename Shape::Wire;
    using Result = typename Shape::Result;

    static Result call(IpcClient& client, P... args) {
        const std::tuple<P&...> params(args...);
        std::vector<Value> reply;
        const IpcStatus status = client.call(Id, request(params), reply);
        if constexpr (Kind == core::OperationKind::Status) {
            if (status != IpcReplied) return ipcFailure(status, std::get<sizeof...(P) - 1>(params));
            (void)readOutputs(reply, params);
            return reply[Shape::resultIndex].word;
        } else if constexpr (Kind == core::OperationKind::Release) {
            return status == IpcReplied;
        } else {
            if (status != IpcReplied) return false;
            if constexpr (Kind == core::OperationKind::Checked)
                if (reply[Shape::resultIndex].word == 0) return false;
            return readOutputs(reply, params);
        }
    }

private:
    static std::array<Argument, Shape::requestSize> request(const std::tuple<P&...>& params) {
        // An operation without inputs sends one ignored value.
        std::array<Argument, Shape::requestSize> arguments{Argument::placeholder()};
        forEachParam<Wire>([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            using T = typename Shape::template Param<I>;
            if constexpr (T::direction == Direction::In) {
                constexpr std::size_t at = Shape::offset[I];
                if constexpr (T::width == 2)
                    arguments[Shape::position[I]] = T::send(std::get<at>(params), std::get<at + 1>(params));
                else
                    arguments[Shape::position[I]] = T::send(std::get<at>(params));
            }
        });
        return arguments;
    }

    // The outputs in parameter order; false, and the rest untouched, at the
    // first value that is not one.
    static bool readOutputs(const std::vector<Value>& reply, const std::tuple<P&...>& params) {
        bool ok = true;
        forEachParam<Wire>([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            using T = typename Shape::template Param<I>;
            if constexpr (T::direction == Direction::Out)
                if (ok) ok = T::read(reply[Shape::position[I]], std::get<Shape::offset[I]>(params));
        });
        return ok;
    }
};

}  // namespace zv::ipc
